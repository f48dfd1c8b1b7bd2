#include "cables/parallel/inpout_cable.h"

#include <cerrno>

#include "cables/parallel/hardware_port.h"
#include "cables/parallel/inpout_backend.h"
#include "cables/parallel/port_registers.h"

namespace {

CLI::Option* AddOptions(const CableSetup& setup) {
  AddPortAddressOption(setup,
                       "the data register for inpoutx64.dll, in hexadecimal\n"
                       "(default 0x378); the status register is the next",
                       "goes with the InpOut driver, not --simulate");
  return nullptr;
}

Opening<OpenedCable> Open(const CableOptions& options) {
  return OpenPortRegisters(InpOutCable(), options, OpenInpOutPort);
}

std::string Describe(const CableOptions& options) {
  return "the parallel port's registers at " + PortAddressText(PortAddressSettings(options).address) +
         ", through inpoutx64.dll";
}

// The DLL is there, but its driver is not running (ENODEV); or the DLL
// itself is the trouble.
void Explain(Error& error) {
  if (error.error_number == ENODEV) {
    error.lead = "Can't reach the parallel port through " + error.object;
    error.hint = "Run the program once as administrator, so that " + error.object +
                 " installs its driver, then try again.";
  } else {
    error.lead = "Can't load the port driver's DLL " + error.object;
    error.hint = "Put the 64-bit " + error.object +
                 " beside the program or in a folder on the PATH, then try again.";
  }
}

}  // namespace

const CableEntry& InpOutCable() {
  static const CableEntry entry{
      .name = "parallel-port registers through inpoutx64.dll",
      .chooser = nullptr,
      .offered = SystemHasInpOut(),
      .as_default = "the InpOut driver, inpoutx64.dll",
      .add_options = AddOptions,
      .open = Open,
      .describe = Describe,
      .explain = Explain,
      .list = [](const CableLookout&, std::ostream& out) {
        out << "  the registers at --port-address, not probed: the driver reaches any address\n";
      },
      .add_files = nullptr,
      .has_clock = false,
  };
  return entry;
}
