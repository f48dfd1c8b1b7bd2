#include "cables/arduino_isp/arduino_isp_cable.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cerrno>

#include "cables/arduino_isp/arduino_isp_link.h"
#include "cables/arduino_isp/isp_sketch.h"
#include "cables/arduino_isp/serial_boards.h"
#include "cables/device_nodes.h"
#include "cables/option_checks.h"
#include "command_line/completion_words.h"
#include "device/installation.h"
#include "platform/interruption.h"

namespace {

// The rates the sketch is built for, and that every serial port takes.
constexpr std::array<std::uint32_t, 5> kBaudRates{9600, 19200, 38400, 57600, 115200};
constexpr std::uint32_t kBusyPortRetryMs = 100;

SerialPortOpener& InstalledSerialPortOpener() {
  static SerialPortOpener opener = OpenSerialPort;
  return opener;
}

// The sketch's version as the last opening read it, for -v: the cable is
// described from its options after it was opened.
std::string& SketchVersion() {
  static std::string version;
  return version;
}

std::optional<std::string> BaudProblem(const std::string& text) {
  const std::optional<std::uint32_t> baud = WholeNumber<std::uint32_t>(text, kBaudRates.back());
  if (!baud || std::find(kBaudRates.begin(), kBaudRates.end(), *baud) == kBaudRates.end()) {
    return "takes the sketch's baud rate: 9600, 19200, 38400, 57600 or 115200, not '" + text + "'";
  }
  return std::nullopt;
}

std::vector<std::string> SerialNodes() {
  std::vector<std::string> nodes = DeviceNodes(CableLookout{}.device_folder, "ttyACM");
  const std::vector<std::string> usb = DeviceNodes(CableLookout{}.device_folder, "ttyUSB");
  nodes.insert(nodes.end(), usb.begin(), usb.end());
  return nodes;
}

CLI::Option* AddOptions(const CableSetup& setup) {
  CableOptions& options = setup.options;
  CLI::Option* port = setup.app
                          .add_option("--arduino-isp", ArduinoIspSettingsOf(options).port,
                                      "an Arduino running the ISP sketch, on its serial\n"
                                      "port, for example /dev/ttyACM0 or COM3 (the README\n"
                                      "says how to wire it)")
                          ->option_text("PORT")
                          ->check(Takes(NeedsValue))
                          ->group(setup.group);
  OffersValues(port, SerialNodes);
  NamesADevice(port);
  CLI::Option* baud = setup.app
                          .add_option("--baud", ArduinoIspSettingsOf(options).baud,
                                      "the ISP sketch's baud rate for --arduino-isp\n(default " +
                                          std::to_string(kDefaultIspBaud) + ")")
                          ->option_text("N")
                          ->check(Takes(BaudProblem))
                          ->group(setup.group);
  setup.checks.push_back([&options, &entry = setup.entry, &app = setup.app, baud] {
    const bool chosen = options.entry == &entry;
    if (!chosen && baud->count() > 0) {
      throw CLI::ValidationError("--baud", "goes with --arduino-isp");
    }
    if (!chosen) {
      return;
    }
    if (options.pace_microseconds > 0) {
      throw CLI::ValidationError("--pace", "has no meaning for --arduino-isp: the ISP sketch clocks "
                                           "whole instructions itself");
    }
    if (const CLI::Option* sck = app.get_option_no_throw("--sck-hz"); sck != nullptr && sck->count() > 0) {
      throw CLI::ValidationError("--sck-hz", "has no meaning for --arduino-isp: the ISP sketch sets its "
                                             "own SPI clock (about 125 kHz on a 16 MHz board)");
    }
  });
  return port;
}

// With --wait, a port that another program holds open is tried again
// until it is free or Ctrl+C.
Opening<SerialPort> OpenPort(const ArduinoIspSettings& settings, bool wait) {
  for (;;) {
    Opening<SerialPort> port = InstalledSerialPortOpener()(settings.port, settings.baud, wait);
    if (!wait || !port.error || port.error->error_number != EBUSY) {
      return port;
    }
    if (InterruptRequested()) {
      return {nullptr, Error{Error::Kind::ChipInUse, "the serial port " + settings.port, EINTR, {}}};
    }
    InstalledClock().Sleep(kBusyPortRetryMs);
  }
}

Opening<OpenedCable> Open(const CableOptions& options) {
  const ArduinoIspSettings& settings = ArduinoIspSettingsOf(options);
  Opening<SerialPort> port = OpenPort(settings, options.wait_for_cable);
  if (port.error) {
    return {nullptr, Explained(ArduinoIspCable(), std::move(*port.error))};
  }
  auto sketch = std::make_unique<IspSketch>(std::move(port.opened), settings.port, settings.baud,
                                            InstalledClock());
  if (std::optional<Error> refused = sketch->Start()) {
    return {nullptr, std::move(refused)};
  }
  SketchVersion() = sketch->Version();
  auto opened = std::make_unique<OpenedCable>();
  opened->link = std::make_unique<ArduinoIspLink>(std::move(sketch));
  return {std::move(opened), std::nullopt};
}

std::string Describe(const CableOptions& options) {
  const ArduinoIspSettings& settings = ArduinoIspSettingsOf(options);
  const std::string sketch = SketchVersion().empty() ? "the ISP sketch" : "the ISP sketch " + SketchVersion();
  return sketch + " on the Arduino at " + settings.port + ", " + std::to_string(settings.baud) + " baud";
}

std::string Hint(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "There is no such serial port: plug the board in; kavro-cli cables lists the ports "
             "that look like boards.";
    case EACCES:
    case EPERM:
      return "Add your user to the dialout group (usermod -aG dialout USER, then log in again).";
    case EBUSY:
      return "Another program (a serial monitor, the Arduino IDE) has the port open: close it and "
             "try again.";
    case ENOTTY:
      return "It is not a serial port: give the board's, such as /dev/ttyACM0 (COM3 on Windows).";
    case EINVAL:
      return "The port refuses the baud rate: give --baud one that it and the sketch both take.";
    default:
      return "Check the port's name and the board's USB cable.";
  }
}

// The port as it was opened; the board's failures come worded.
void Explain(Error& error) {
  error.lead = "Can't open the serial port " + error.object;
  error.hint = Hint(error.error_number);
}

}  // namespace

void InstallSerialPortOpener(SerialPortOpener open) {
  InstalledSerialPortOpener() = open ? std::move(open) : SerialPortOpener(OpenSerialPort);
}

const CableEntry& ArduinoIspCable() {
  static const CableEntry entry{
      .name = "Arduino boards running the ISP sketch",
      .chooser = "--arduino-isp",
      .offered = true,
      .as_default = nullptr,
      .add_options = AddOptions,
      .open = Open,
      .describe = Describe,
      .explain = Explain,
      .list = ListSerialBoards,
      .add_files = nullptr,
  };
  return entry;
}
