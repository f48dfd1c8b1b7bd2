#include "cables/port_registers.h"

#include <CLI/CLI.hpp>

#include "cables/option_checks.h"
#include "cables/port_lock.h"

void AddPortAddressOption(const CableSetup& setup, const std::string& help, const std::string& goes_with) {
  if (!setup.entry.offered) {
    return;
  }
  CableOptions& options = setup.options;
  CLI::Option* address =
      setup.app
          .add_option_function<std::string>(
              "--port-address",
              [&options](const std::string& text) {
                ThrowUsageOf("--port-address", ParsePortAddress(text, options.port_address));
              },
              help)
          ->option_text("ADDR")
          ->group(setup.group);
  setup.checks.push_back([&options, &entry = setup.entry, address, goes_with] {
    if (address->count() > 0 && options.entry != &entry) {
      throw CLI::ValidationError("--port-address", goes_with);
    }
  });
}

// The port first: a user who may not reach it learns that, not that the
// lock folder is closed to him; opening it sends nothing to the port.
Opening<OpenedCable> OpenPortRegisters(const CableEntry& entry, const CableOptions& options,
                                       Opening<PortBackend> (*open)(std::uint16_t base_address)) {
  Opening<PortBackend> port = open(options.port_address);
  if (port.error) {
    return {nullptr, Explained(entry, std::move(*port.error))};
  }
  Opening<FileDescriptor> lock = LockPortRegisters(options);
  if (lock.error) {
    return {nullptr, std::move(lock.error)};
  }
  auto opened = std::make_unique<OpenedCable>();
  opened->port = std::move(port.opened);
  opened->lock = std::move(*lock.opened);
  return {std::move(opened), std::nullopt};
}
