#include "cable/cable_options.h"

#include <charconv>

#include "cable/gpio_option.h"

namespace {

constexpr std::uint32_t kMaxPaceMicroseconds = 1'000'000;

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

}  // namespace

const char* const kCableOptionsHelp =
    "Cable options (one of the first four; the parallel-port driver is the default):\n"
    "  --port DEVICE          the parallel port's device node (default /dev/parport0)\n"
    "  --direct-io            raw port I/O at 0x378 (x86, needs root or CAP_SYS_RAWIO)\n"
    "  --gpio CHIP:RES,MOSI,SCK,MISO\n"
    "                         GPIO lines through the kernel's GPIO device, for example\n"
    "                         gpiochip0:25,10,11,9 (mind the levels: see the README)\n"
    "  --simulate[=STATE]     a simulated ATmega103; STATE keeps its memories in a file\n"
    "  --trace FILE           record every port access in FILE\n"
    "  --pace MICROSECONDS    wait after every port access, for slow targets (default 0)\n"
    "  --wait                 wait while another program uses the port or the simulated\n"
    "                         chip, instead of stopping\n";

CableArguments ParseCableArguments(const std::vector<std::string>& args) {
  CableArguments parsed;
  CableOptions& options = parsed.options;
  int cables_named = 0;
  for (std::size_t i = 0; i < args.size() && !parsed.error; ++i) {
    const std::string& arg = args[i];
    if (Names(arg, "--port")) {
      TakeValue(args, i, "--port", options.port_path, parsed.error);
      options.kind = CableOptions::Kind::Ppdev;
      ++cables_named;
    } else if (Names(arg, "--gpio")) {
      std::string gpio;
      if (TakeValue(args, i, "--gpio", gpio, parsed.error)) {
        parsed.error = ParseGpioOption(gpio, options.gpio);
      }
      options.kind = CableOptions::Kind::Gpio;
      ++cables_named;
    } else if (arg == "--direct-io") {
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
    parsed.error = Error::Usage("Choose one cable: --port, --direct-io, --gpio or --simulate");
  }
  return parsed;
}
