// A stand-in for the kernel's parallel-port driver, preloaded into kavro-cli
// (LD_PRELOAD): opening the device node named by KAVRO_FAKE_PPDEV_NODE
// gives a descriptor whose ppdev ioctls reach a simulated ATmega103
// (tests/support/fake_chip_port.h, set up by KAVRO_FAKE_PPDEV) instead of a
// port. So the ppdev cable runs end to end, with real waits, without
// hardware. Every other file and ioctl goes to the C library as usual.
//
// KAVRO_FAKE_PPDEV_FAIL=wdata:N (or rstatus:N) takes the port away in the
// middle of a run: from the Nth PPWDATA (or PPRSTATUS) on, counted from 1,
// each of them fails with ENODEV, as when the device goes. wdata:N:K (or
// rstatus:N:K) fails K of them from the Nth, and the port comes back.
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
#include <sstream>
#include <string>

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

// The request that fails from its Nth call on, `count` times (0: for good).
struct Failing {
  unsigned long request = 0;
  unsigned long from_call = 0;
  unsigned long count = 0;
  unsigned long calls = 0;
};
Failing failing;

Failing ReadFailing() {
  const char* const text = std::getenv("KAVRO_FAKE_PPDEV_FAIL");
  if (text == nullptr) {
    return {};
  }
  std::stringstream fields(text);
  std::string name;
  std::getline(fields, name, ':');
  unsigned long from_call = 1;
  unsigned long count = 0;
  char colon = 0;
  fields >> from_call >> colon >> count;
  const unsigned long request = name == "wdata" ? PPWDATA : name == "rstatus" ? PPRSTATUS : 0;
  return {request, from_call, count, 0};
}

bool Fails(unsigned long request) {
  if (request != failing.request) {
    return false;
  }
  const unsigned long call = ++failing.calls;
  return call >= failing.from_call && (failing.count == 0 || call < failing.from_call + failing.count);
}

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
  failing = ReadFailing();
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
  if (Fails(request)) {
    errno = ENODEV;
    return -1;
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
