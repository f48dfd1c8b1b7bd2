#include "cable/cable_options.h"

#include <charconv>

namespace {

constexpr std::uint32_t kMaxPaceMicroseconds = 1'000'000;
// The control register, two above the data register, must exist too.
constexpr std::uint32_t kHighestPortAddress = 0xFFFF - 2;

// Splits "--name=value"; a value may also come as the next argument.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               std::string& value, std::optional<Error>& error) {
  const std::string& arg = args[i];
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
  } else if (i + 1 < args.size()) {
    value = args[++i];
  } else {
    error = Error::Usage(name + " needs a value");
    return false;
  }
  if (value.empty()) {
    error = Error::Usage(name + " needs a value");
    return false;
  }
  return true;
}

bool Names(const std::string& arg, const std::string& name) {
  return arg == name || (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
                         arg[name.size()] == '=');
}

bool ParsePace(const std::string& text, std::uint32_t& pace, std::optional<Error>& error) {
  std::uint32_t value = 0;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result != std::errc() || end != text.data() + text.size() || value > kMaxPaceMicroseconds) {
    error = Error::Usage("--pace takes a whole number of microseconds from 0 to 1000000, not '" + text + "'");
    return false;
  }
  pace = value;
  return true;
}

// An option for a way to the port that this system lacks.
bool Unavailable(PortAccess access, const std::string& name, std::optional<Error>& error) {
  if (!SystemOffers(access)) {
    error = Error::Usage(name + " is not available on this system");
    return true;
  }
  return false;
}

std::string CableOptionsHelp() {
  if (SystemOffers(PortAccess::Ppdev)) {
    return "Cable options (one of the first three; the parallel-port driver is the default):\n"
           "  --port DEVICE          the parallel port's device node (default /dev/parport0)\n"
           "  --direct-io            raw port I/O (x86, needs root or CAP_SYS_RAWIO)\n"
           "  --simulate[=STATE]     a simulated ATmega103; STATE keeps its memories in a file\n"
           "  --port-address ADDR    the data register for --direct-io, in hexadecimal\n"
           "                         (default 0x378); the status register is the next\n";
  }
  return "Cable options (the InpOut driver, inpoutx64.dll, is the default):\n"
         "  --port-address ADDR    the data register for inpoutx64.dll, in hexadecimal\n"
         "                         (default 0x378); the status register is the next\n"
         "  --simulate[=STATE]     a simulated ATmega103; STATE keeps its memories in a file\n";
}

}  // namespace

CableOptions::Kind CableOptions::DefaultKind() {
  return DefaultPortAccess() == PortAccess::InpOut ? Kind::InpOut : Kind::Ppdev;
}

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

const std::string kCableOptionsHelp =
    CableOptionsHelp() +
    "  --trace FILE           record every port access in FILE\n"
    "  --pace MICROSECONDS    wait after every port access, for slow targets (default 0)\n"
    "  --wait                 wait while another program uses the port or the simulated\n"
    "                         chip, instead of stopping\n";

CableArguments ParseCableArguments(const std::vector<std::string>& args) {
  CableArguments parsed;
  CableOptions& options = parsed.options;
  int cables_named = 0;
  bool address_named = false;
  for (std::size_t i = 0; i < args.size() && !parsed.error; ++i) {
    const std::string& arg = args[i];
    if (Names(arg, "--port-address")) {
      std::string address;
      if (TakeValue(args, i, "--port-address", address, parsed.error)) {
        parsed.error = ParsePortAddress(address, options.port_address);
      }
      address_named = true;
    } else if (Names(arg, "--port")) {
      if (!Unavailable(PortAccess::Ppdev, "--port", parsed.error)) {
        TakeValue(args, i, "--port", options.port_path, parsed.error);
      }
      options.kind = CableOptions::Kind::Ppdev;
      ++cables_named;
    } else if (arg == "--direct-io") {
      Unavailable(PortAccess::DirectIo, "--direct-io", parsed.error);
      options.kind = CableOptions::Kind::DirectIo;
      ++cables_named;
    } else if (arg == "--simulate") {
      options.kind = CableOptions::Kind::Simulated;
      ++cables_named;
    } else if (arg.rfind("--simulate=", 0) == 0) {
      options.kind = CableOptions::Kind::Simulated;
      options.state_path = arg.substr(std::string("--simulate=").size());
      if (options.state_path.empty()) {
        parsed.error = Error::Usage("--simulate= needs the name of a state file");
      }
      ++cables_named;
    } else if (arg == "--wait") {
      options.wait_for_cable = true;
    } else if (Names(arg, "--trace")) {
      TakeValue(args, i, "--trace", options.trace_path, parsed.error);
    } else if (Names(arg, "--pace")) {
      std::string pace;
      if (TakeValue(args, i, "--pace", pace, parsed.error)) {
        ParsePace(pace, options.pace_microseconds, parsed.error);
      }
    } else {
      parsed.rest.push_back(arg);
    }
  }
  if (!parsed.error && cables_named > 1) {
    parsed.error = Error::Usage("Choose one cable: --port, --direct-io or --simulate");
  }
  const bool registers = options.kind == CableOptions::Kind::DirectIo ||
                         options.kind == CableOptions::Kind::InpOut;
  if (!parsed.error && address_named && !registers) {
    parsed.error = Error::Usage(SystemOffers(PortAccess::DirectIo)
                                    ? "--port-address goes with --direct-io"
                                    : "--port-address goes with the InpOut driver, not --simulate");
  }
  return parsed;
}
