// A stand-in for the kernel's parallel-port driver, preloaded into kavro-cli
// (LD_PRELOAD): opening the device node named by KAVRO_FAKE_PPDEV_NODE
// gives a descriptor whose ppdev ioctls reach a simulated ATmega103
// (tests/support/fake_chip_port.h, set up by KAVRO_FAKE_PPDEV) instead of a
// port. So the ppdev cable runs end to end, with real waits, without
// hardware. Every other file and ioctl goes to the C library as usual.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tests/support/fake_chip_port.h"

namespace {

using OpenFunction = int (*)(const char*, int, ...);
using IoctlFunction = int (*)(int, unsigned long, ...);
using CloseFunction = int (*)(int);

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int fake_fd = -1;
std::unique_ptr<FakeChipPort> port;

bool IsTheNode(const char* path) {
  const char* const node = std::getenv("KAVRO_FAKE_PPDEV_NODE");
  return node != nullptr && path != nullptr && std::strcmp(path, node) == 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  static const OpenFunction real_open = Next<OpenFunction>("open");
  if (!IsTheNode(path)) {
    return real_open(path, flags, mode);
  }
  // The node itself (a plain file the test made), so that flock and close
  // behave as on a real node.
  fake_fd = real_open(path, flags, mode);
  port = std::make_unique<FakeChipPort>("KAVRO_FAKE_PPDEV");
  return fake_fd;
}

int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* const argument = va_arg(arguments, void*);
  va_end(arguments);
  static const IoctlFunction real_ioctl = Next<IoctlFunction>("ioctl");
  if (fd != fake_fd || port == nullptr) {
    return real_ioctl(fd, request, argument);
  }
  switch (request) {
    case PPGETMODE:
      *static_cast<int*>(argument) = IEEE1284_MODE_COMPAT;
      return 0;
    case PPEXCL:
    case PPCLAIM:
    case PPRELEASE:
    case PPDATADIR:
      return 0;
    case PPWDATA:
      port->Write(port->Settings().base, *static_cast<unsigned char*>(argument));
      return 0;
    case PPRSTATUS:
      *static_cast<unsigned char*>(argument) = port->Read(port->Settings().base + 1);
      return 0;
    default:
      errno = ENOTTY;
      return -1;
  }
}

int close(int fd) {
  static const CloseFunction real_close = Next<CloseFunction>("close");
  if (fd == fake_fd) {
    port.reset();
    fake_fd = -1;
  }
  return real_close(fd);
}

}  // extern "C"
