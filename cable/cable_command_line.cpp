#include "cable/cable_command_line.h"

#include <CLI/CLI.hpp>
#include <charconv>

#include "cable/gpio_option.h"
#include "cable/simulator_faults.h"
#include "sim/busy_operation.h"

namespace {

constexpr std::uint32_t kMaxPaceMicroseconds = 1'000'000;
// The heading of the cable options, as this system offers them.
std::string CableGroup() {
  return SystemOffers(PortAccess::Ppdev)
             ? "Cable options (one of the first four; the parallel-port driver is the default)"
             : "Cable options (the InpOut driver, inpoutx64.dll, is the default)";
}

// Where the system lacks a way to the port, its option is hidden and refused.
std::string GroupIfOffered(PortAccess access) { return SystemOffers(access) ? CableGroup() : ""; }

void RefuseUnlessOffered(PortAccess access, const std::string& name) {
  if (!SystemOffers(access)) {
    throw CLI::ValidationError(name, "is not available on this system");
  }
}
constexpr const char* kSimulatorGroup = "Simulator options (with --simulate)";

// A validator whose failure reads "NAME takes ...", with the text after NAME.
CLI::Validator Takes(std::function<std::optional<std::string>(const std::string&)> problem) {
  return CLI::Validator(
      [problem = std::move(problem)](std::string& value) { return problem(value).value_or(""); },
      "");
}

std::optional<std::string> NeedsValue(const std::string& value) {
  if (value.empty()) {
    return std::string("needs a value");
  }
  return std::nullopt;
}

std::optional<std::string> PaceProblem(const std::string& text) {
  std::uint32_t value = 0;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result != std::errc() || end != text.data() + text.size() ||
      value > kMaxPaceMicroseconds) {
    return "takes a whole number of microseconds from 0 to " +
           std::to_string(kMaxPaceMicroseconds) + ", not '" + text + "'";
  }
  return std::nullopt;
}

}  // namespace

void AddCableOptions(CLI::App& app, CableOptions& options) {
  const std::string cable_group = CableGroup();
  CLI::Option* port =
      app.add_option_function<std::string>(
             "--port",
             [&options](const std::string& path) {
               RefuseUnlessOffered(PortAccess::Ppdev, "--port");
               options.port_path = path;
               options.kind = CableOptions::Kind::Ppdev;
             },
             "the parallel port's device node\n(default " + std::string(kDefaultPpdevPath) + ")")
          ->option_text("DEVICE")
          ->check(Takes(NeedsValue))
          ->group(GroupIfOffered(PortAccess::Ppdev));
  CLI::Option* direct_io =
      app.add_flag_callback(
             "--direct-io",
             [&options] {
               RefuseUnlessOffered(PortAccess::DirectIo, "--direct-io");
               options.kind = CableOptions::Kind::DirectIo;
             },
             "raw port I/O at the --port-address (x86, needs\nroot or CAP_SYS_RAWIO)")
          ->group(GroupIfOffered(PortAccess::DirectIo));
  CLI::Option* port_address =
      app.add_option_function<std::string>(
             "--port-address",
             [&options](const std::string& text) {
               if (const std::optional<Error> error = ParsePortAddress(text, options.port_address)) {
                 const std::string name = "--port-address ";
                 throw CLI::ValidationError("--port-address", error->reason.substr(name.size()));
               }
             },
             SystemOffers(PortAccess::InpOut)
                 ? "the data register for inpoutx64.dll, in hexadecimal\n"
                   "(default 0x378); the status register is the next"
                 : "the data register for --direct-io, in hexadecimal\n"
                   "(default 0x378); the status register is the next")
          ->option_text("ADDR")
          ->group(cable_group);
  CLI::Option* gpio =
      app.add_option_function<std::string>(
             "--gpio",
             [&options](const std::string& text) {
               if (const std::optional<Error> error = ParseGpioOption(text, options.gpio)) {
                 const std::string name = "--gpio ";
                 throw CLI::ValidationError("--gpio", error->reason.substr(name.size()));
               }
               options.kind = CableOptions::Kind::Gpio;
             },
             "GPIO lines through the kernel's GPIO device, for\n"
             "example gpiochip0:25,10,11,9 (mind the levels: the\n"
             "README says how)")
          ->option_text("CHIP:RES,MOSI,SCK,MISO")
          ->group(cable_group);
  // A flag, so that its value comes only as --simulate=STATE and the
  // argument after a bare --simulate stays the command.
  CLI::Option* simulate =
      app.add_flag("--simulate{}", options.state_path,
                   "a simulated ATmega103; STATE keeps its memories in\na file")
          ->option_text("[=STATE]")
          ->group(cable_group);
  // A bare flag's empty value reaches no validator or callback of its own.
  app.parse_complete_callback([&options, simulate, port_address] {
    if (simulate->count() > 0) {
      options.kind = CableOptions::Kind::Simulated;
    }
    const bool registers = options.kind == CableOptions::Kind::DirectIo ||
                           options.kind == CableOptions::Kind::InpOut;
    if (port_address->count() > 0 && !registers) {
      throw CLI::ValidationError("--port-address", SystemOffers(PortAccess::DirectIo)
                                                       ? "goes with --direct-io"
                                                       : "goes with the InpOut driver, not --simulate");
    }
  });
  port->excludes(direct_io)->excludes(simulate)->excludes(gpio);
  direct_io->excludes(simulate)->excludes(gpio);
  gpio->excludes(simulate);
  app.add_option("--trace", options.trace_path, "record every port access in FILE")
      ->option_text("FILE")
      ->check(Takes(NeedsValue))
      ->group(cable_group);
  app.add_option("--pace", options.pace_microseconds,
                 "wait after every port access, for slow targets\n(default 0)")
      ->option_text("MICROSECONDS")
      ->check(Takes(PaceProblem))
      ->group(cable_group);
  app.add_flag("--wait", options.wait_for_cable,
               "wait while another program uses the port or the\n"
               "simulated chip, instead of stopping")
      ->group(cable_group);

  app.add_option_function<std::vector<std::string>>(
         "--simulate-fault",
         [&options](const std::vector<std::string>& faults) {
           for (const std::string& fault : faults) {
             if (const auto problem = ParseSimulatorFault(fault, options.faults)) {
               throw CLI::ValidationError("--simulate-fault", *problem);
             }
           }
         },
         "break the simulated chip; give it again for more\n"
         "faults:\n"
         "absent            no chip on the cable\n"
         "signature=XXXXXX  the chip answers with these three\n"
         "                  bytes (1E9601)\n"
         "unplug-after=N    the cable drops after N complete\n"
         "                  instructions\n"
         "stuck-miso=0|1    MISO reads that level whatever the\n"
         "                  chip sends")
      ->option_text("FAULT")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->needs(simulate)
      ->group(kSimulatorGroup);
  const BusyTimes own;
  app.add_option_function<std::string>(
         "--simulate-busy",
         [&options](const std::string& times) {
           if (const auto problem = ParseBusyTimes(times, options.faults)) {
             throw CLI::ValidationError("--simulate-busy", *problem);
           }
         },
         "how long the simulated chip stays busy after a page\n"
         "write, the erase and the lock-bit write, in\n"
         "milliseconds, for a chip slower or faster than\n"
         "published\n"
         "(its own: page=" + std::to_string(own.flash_ms) + ",erase=" + std::to_string(own.erase_ms) +
             ",lock=" + std::to_string(own.lock_ms) + ")")
      ->option_text("page=MS,erase=MS,lock=MS")
      ->needs(simulate)
      ->group(kSimulatorGroup);
}

std::string DescribeCable(const CableOptions& options) {
  std::string described;
  switch (options.kind) {
    case CableOptions::Kind::Ppdev:
      described = "the parallel port " + options.port_path + " through the kernel's driver";
      break;
    case CableOptions::Kind::DirectIo:
      described = "the parallel port's registers at " + PortAddressText(options.port_address) +
                  ", by direct I/O";
      break;
    case CableOptions::Kind::InpOut:
      described = "the parallel port's registers at " + PortAddressText(options.port_address) +
                  ", through inpoutx64.dll";
      break;
    case CableOptions::Kind::Gpio:
      described = "GPIO lines " + std::to_string(options.gpio.reset) + " (RES), " +
                  std::to_string(options.gpio.mosi) + " (MOSI), " +
                  std::to_string(options.gpio.clock) + " (SCK) and " +
                  std::to_string(options.gpio.miso) + " (MISO) of " + options.gpio.chip;
      break;
    case CableOptions::Kind::Simulated: {
      described = "a simulated ATmega103";
      std::string details = options.state_path.empty() ? "a fresh chip"
                                                        : "state file " + options.state_path;
      if (const std::string faults = DescribeSimulatorFaults(options.faults); !faults.empty()) {
        details += "; faults: " + faults;
      }
      described += " (" + details + ")";
      break;
    }
  }
  if (options.pace_microseconds > 0) {
    described += ", " + std::to_string(options.pace_microseconds) + " us after every access";
  }
  if (!options.trace_path.empty()) {
    described += ", traced to " + options.trace_path;
  }
  return described;
}
