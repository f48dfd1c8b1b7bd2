#include "cables/parallel/port_registers.h"

#include <CLI/CLI.hpp>
#include <charconv>

#include "cables/option_checks.h"
#include "cables/parallel/port_lock.h"

namespace {

constexpr std::uint32_t kHighestPortAddress = 0xFFFF - 2;

}  // namespace

std::optional<Error> ParsePortAddress(const std::string& text, std::uint16_t& address) {
  const bool prefixed = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* const begin = text.data() + (prefixed ? 2 : 0);
  const char* const end = text.data() + text.size();
  std::uint32_t value = 0;
  const auto [stop, result] = std::from_chars(begin, end, value, 16);
  if (begin == end || result != std::errc() || stop != end || value == 0 ||
      value > kHighestPortAddress) {
    return Error::Usage(
        "--port-address takes a hexadecimal port address from 0x1 to 0xFFFD, such as 0x378, "
        "not '" + text + "'");
  }
  address = static_cast<std::uint16_t>(value);
  return std::nullopt;
}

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
                ThrowUsageOf("--port-address", ParsePortAddress(text, PortAddressSettings(options).address));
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
  Opening<OpenedCable> cable = PortCable(entry, open(PortAddressSettings(options).address));
  if (cable.error) {
    return cable;
  }
  Opening<FileDescriptor> lock = LockPortRegisters(options, PortAddressSettings(options).address);
  if (lock.error) {
    return {nullptr, std::move(lock.error)};
  }
  cable.opened->lock = std::move(*lock.opened);
  return cable;
}
