// A stand-in for the kernel's parallel-port driver, preloaded into kavro-cli
// (LD_PRELOAD): opening the device node named by KAVRO_FAKE_PPDEV_NODE
// gives a descriptor whose ppdev ioctls reach a simulated ATmega103
// (tests/support/fake_chip_port.h, set up by KAVRO_FAKE_PPDEV) instead of a
// port. So the ppdev cable runs end to end, with real waits, without
// hardware. Every other file and ioctl goes to the C library as usual.
//
// KAVRO_FAKE_PPDEV_FAIL=wdata:N (or rstatus:N) takes the port away in the
// middle of a run: from the Nth PPWDATA (or PPRSTATUS) on, counted from 1,
// each of them fails with ENODEV, as when the device goes.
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

// The request that fails from its Nth call on; 0 for none.
struct Failing {
  unsigned long request = 0;
  unsigned long from_call = 0;
  unsigned long calls = 0;
};
Failing failing;

Failing ReadFailing() {
  const char* const text = std::getenv("KAVRO_FAKE_PPDEV_FAIL");
  if (text == nullptr) {
    return {};
  }
  const std::string setting = text;
  const std::size_t colon = setting.find(':');
  const std::string name = setting.substr(0, colon);
  const unsigned long from_call = colon == std::string::npos ? 1 : std::stoul(setting.substr(colon + 1));
  if (name == "wdata") {
    return {PPWDATA, from_call, 0};
  }
  if (name == "rstatus") {
    return {PPRSTATUS, from_call, 0};
  }
  return {};
}

bool Fails(unsigned long request) {
  return request == failing.request && ++failing.calls >= failing.from_call;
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
