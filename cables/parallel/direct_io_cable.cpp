#include "cables/parallel/direct_io_cable.h"

#include <CLI/CLI.hpp>
#include <cerrno>

#include "cables/parallel/direct_io_backend.h"
#include "cables/parallel/hardware_port.h"
#include "cables/parallel/port_registers.h"

namespace {

constexpr const char* kUseTheDriver = "Use the default access through /dev/parport0 instead.";

CLI::Option* AddOptions(const CableSetup& setup) {
  CLI::Option* chooser =
      setup.app
          // Given, it chooses the cable (cable_command_line.h); it sets nothing.
          .add_flag_callback("--direct-io", [] {},
                             "raw port I/O at the --port-address (x86, needs\nroot or CAP_SYS_RAWIO)")
          ->group(setup.group);
  AddPortAddressOption(setup,
                       "the data register for --direct-io, in hexadecimal\n"
                       "(default 0x378); the status register is the next",
                       "goes with --direct-io");
  return chooser;
}

Opening<OpenedCable> Open(const CableOptions& options) {
  return OpenPortRegisters(DirectIoCable(), options, OpenDirectIoPort);
}

std::string Describe(const CableOptions& options) {
  return "the parallel port's registers at " + PortAddressText(PortAddressSettings(options).address) +
         ", by direct I/O";
}

// The symbolic names of what ioperm() gives.
std::string ErrnoName(int error_number) {
  switch (error_number) {
    case EPERM:
      return "EPERM";
    case ENOSYS:
      return "ENOSYS";
    case EINVAL:
      return "EINVAL";
    case ENOMEM:
      return "ENOMEM";
    case EIO:
      return "EIO";
    default:
      return "errno " + std::to_string(error_number);
  }
}

void Explain(Error& error) {
  error.lead = "Can't reach the port registers at " + error.object + " directly";
  error.hint = DirectIoHint(error.error_number, RunsAsRoot());
}

}  // namespace

// Root who is still refused cannot get further by any permission.
std::string DirectIoHint(int error_number, bool as_root) {
  if (error_number == 0) {
    return kUseTheDriver;
  }
  if (as_root) {
    return "This system does not allow direct port access, even to root (" + ErrnoName(error_number) +
           "): a container without CAP_SYS_RAWIO, or a kernel without port I/O. " + kUseTheDriver;
  }
  if (error_number == ENOSYS) {
    return "This system does not allow direct port access (ENOSYS: the kernel has no port I/O). " +
           std::string(kUseTheDriver);
  }
  return "Direct I/O needs root or the CAP_SYS_RAWIO capability; the default access through "
         "/dev/parport0 needs neither.";
}

const CableEntry& DirectIoCable() {
  static const CableEntry entry{
      .name = "parallel-port registers by direct I/O",
      .chooser = "--direct-io",
      .offered = SystemHasDirectIo(),
      .as_default = nullptr,
      .add_options = AddOptions,
      .open = Open,
      .describe = Describe,
      .explain = Explain,
      .list = [](const CableLookout&, std::ostream& out) {
        out << "  the registers at --port-address, not probed: reaching them needs root\n";
      },
      .add_files = nullptr,
      .has_clock = false,
  };
  return entry;
}
