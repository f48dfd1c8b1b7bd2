#include "cables/parallel/ppdev_cable.h"

#include <CLI/CLI.hpp>
#include <cerrno>

#include "cables/device_nodes.h"
#include "cables/option_checks.h"
#include "cables/parallel/port_lock.h"
#include "cables/parallel/ppdev_backend.h"
#include "command_line/completion_words.h"

namespace {

CLI::Option* AddOptions(const CableSetup& setup) {
  CableOptions& options = setup.options;
  CLI::Option* port = setup.app
      .add_option_function<std::string>(
          "--port",
          [&options](const std::string& path) {
            PpdevSettings(options).path = path;
          },
          "the parallel port's device node\n(default " + std::string(kDefaultPpdevPath) + ")")
      ->option_text("DEVICE")
      ->check(Takes(NeedsValue))
      ->group(setup.group);
  OffersValues(port, [] { return DeviceNodes(CableLookout{}.device_folder, "parport"); });
  return NamesADevice(port);
}

Opening<OpenedCable> Open(const CableOptions& options) {
  const std::string& path = PpdevSettings(options).path;
  const bool wait = options.wait_for_cable;
  return PortCable(PpdevCable(), OpenPpdevPort(path, [&path, wait](const FileDescriptor& node) {
                     return LockPortNode(node, path, wait);
                   }));
}

std::string Describe(const CableOptions& options) {
  return "the parallel port " + PpdevSettings(options).path + " through the kernel's driver";
}

std::string Hint(int error_number) {
  switch (error_number) {
    case ENXIO:
      return "Either no port is behind the device node: load the kernel's parallel-port driver "
             "(modprobe parport_pc) and make sure the port is enabled in the computer's firmware "
             "setup; or the printer driver holds the port: unload it (modprobe -r lp).";
    case ENOENT:
    case ENODEV:
      return "Load the kernel's parallel-port drivers (modprobe parport_pc ppdev) and make sure "
             "the port is enabled in the computer's firmware setup.";
    case EACCES:
    case EPERM:
      return "Add your user to the lp group (usermod -aG lp USER, then log in again) or give "
             "the device to your user with a udev rule.";
    case EBUSY:
      return "The printer driver or another program holds the port: unload the lp module "
             "(modprobe -r lp) or close the other program.";
    case ENOTTY:
    case EINVAL:
      return "USB printer adapters cannot do that; connect the cable to a real parallel port.";
    default:
      return "Check the port and try again.";
  }
}

void Explain(Error& error) {
  error.lead = "Can't open the parallel port " + error.object;
  const bool cannot_drive_lines = error.error_number == ENOTTY || error.error_number == EINVAL;
  if (error.reason.empty() && cannot_drive_lines) {
    error.reason = "it is not a parallel port that can drive single lines";
  }
  error.hint = Hint(error.error_number);
}

// Each port as the driver would give it, and why it would not.
void List(const CableLookout& lookout, std::ostream& out) {
  ListDeviceNodes(lookout.device_folder, "parport", " (modprobe parport_pc ppdev)", out,
                  [](const std::string& node) {
                    const std::optional<Error> refusal = ProbePpdevPort(
                        node, [&node](const FileDescriptor& fd) { return LockPortNode(fd, node, false); });
                    return refusal ? "cannot be opened: " + Sentence(Explained(PpdevCable(), *refusal))
                                   : std::string("can be opened");
                  });
}

}  // namespace

const CableEntry& PpdevCable() {
  static const CableEntry entry{
      .name = "parallel ports through the kernel's driver",
      .chooser = "--port",
      .offered = SystemHasPpdev(),
      .as_default = "the parallel-port driver",
      .add_options = AddOptions,
      .open = Open,
      .describe = Describe,
      .explain = Explain,
      .list = List,
      .add_files = nullptr,
      .has_clock = false,
  };
  return entry;
}
