#include "cables/spidev/spidev_cable.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <utility>

#include "cables/device_nodes.h"
#include "cables/gpio/gpio_cable.h"
#include "cables/gpio/gpio_option.h"
#include "cables/option_checks.h"
#include "cables/spidev/spidev_link.h"
#include "command_line/completion_words.h"

namespace {

SpiBusOpener& InstalledSpiBusOpener() {
  static SpiBusOpener opener = OpenSpiBus;
  return opener;
}

// The speed the driver took at the last opening, for -v: the cable is
// described from its options after it was opened.
std::uint32_t& TakenSpeedHz() {
  static std::uint32_t taken = 0;
  return taken;
}

CLI::Option* AddOptions(const CableSetup& setup) {
  CableOptions& options = setup.options;
  CLI::Option* spidev =
      setup.app
          .add_option("--spidev", SpidevSettingsOf(options).node,
                      "the SPI bus through the kernel's spidev device, for\n"
                      "example /dev/spidev0.0, with --spi-reset (mind the\n"
                      "levels: the README says how)")
          ->option_text("DEVICE")
          ->check(Takes(NeedsValue))
          ->group(setup.group);
  NamesADevice(spidev);
  CLI::Option* reset =
      setup.app
          .add_option_function<std::string>(
              "--spi-reset",
              [&options](const std::string& text) {
                ThrowUsageOf("--spi-reset", ParseSpiReset(text, SpidevSettingsOf(options)));
              },
              "the GPIO line wired to /RES for --spidev, for\n"
              "example gpiochip0:25")
          ->option_text("CHIP:LINE")
          ->group(setup.group);
  setup.checks.push_back([&app = setup.app, &options, &entry = setup.entry, reset] {
    const bool chosen = options.entry == &entry;
    if (!chosen && reset->count() > 0) {
      throw CLI::ValidationError("--spi-reset", "goes with --spidev");
    }
    if (chosen && reset->count() == 0) {
      throw CLI::ValidationError(
          "--spidev", "needs --spi-reset CHIP:LINE, the GPIO line wired to /RES: which chip and "
                      "line carry it differs from board to board, so there is no safe default");
    }
    if (chosen) {
      RefusePaceFor("--spidev", app);
    }
  });
  return spidev;
}

Error NodeError(const std::string& node, int error_number, std::string lead, std::string hint) {
  Error error{Error::Kind::Cable, node, error_number, {}};
  error.lead = std::move(lead);
  error.hint = std::move(hint);
  return error;
}

// The SPI bus set to mode 0, 8 bits a word and the speed; `taken` is the
// speed the driver gives.
Opening<SpiBus> OpenBus(const std::string& node, std::uint32_t sck_hz, std::uint32_t& taken) {
  Opening<SpiBus> bus = InstalledSpiBusOpener()(node);
  if (bus.error) {
    return {nullptr, Explained(SpidevCable(), std::move(*bus.error))};
  }
  // A node that takes no SPI ioctl is no SPI bus.
  const int mode_error = bus.opened->SetMode0();
  if (mode_error == ENOTTY) {
    return {nullptr, Explained(SpidevCable(), {Error::Kind::Cable, node, ENOTTY, {}})};
  }
  if (mode_error != 0) {
    return {nullptr, NodeError(node, mode_error, "Can't set the SPI bus " + node + " to mode 0",
                               "The controller refuses SPI mode 0, which the target needs: use "
                               "another SPI bus, or the GPIO cable (--gpio) on the same wires.")};
  }
  if (const int error_number = bus.opened->SetEightBitWords(); error_number != 0) {
    return {nullptr,
            NodeError(node, error_number, "Can't set the SPI bus " + node + " to 8 bits a word",
                      "The controller refuses 8-bit words, which the target needs: use another SPI "
                      "bus, or the GPIO cable (--gpio) on the same wires.")};
  }
  if (const int error_number = bus.opened->SetSpeed(sck_hz, taken); error_number != 0) {
    return {nullptr, NodeError(node, error_number,
                               "Can't set the SPI bus " + node + " to " + std::to_string(sck_hz) + " Hz",
                               "Choose another clock with --sck-hz.")};
  }
  return bus;
}

// The reset line, checked (on the chip, free) and taken released, in the
// GPIO cable's words; a line that the SPI controller holds in its own.
Opening<GpioChip> OpenResetLine(const SpidevSettings& settings) {
  const auto refused = [&settings](int error_number, std::string reason) -> Opening<GpioChip> {
    Error error = Explained(GpioCable(), {Error::Kind::Cable, settings.reset_chip, error_number,
                                          std::move(reason)});
    if (error_number == EBUSY) {
      error.hint = "Give --spi-reset the line wired to /RES: the SPI controller's own lines (its "
                   "chip selects, on a Raspberry Pi CE0 on line 8 and CE1 on line 7) are not free, "
                   "and another program may hold it.";
    }
    return {nullptr, std::move(error)};
  };
  Opening<GpioChip> chip = OpenInstalledGpioChip(settings.reset_chip);
  if (chip.error) {
    return refused(chip.error->error_number, chip.error->reason);
  }
  const unsigned line = settings.reset_line;
  if (const unsigned count = chip.opened->LineCount(); line >= count) {
    return refused(ERANGE, "line " + std::to_string(line) + " is beyond its " +
                               std::to_string(count) + " lines");
  }
  if (const std::string consumer = chip.opened->Consumer(line); !consumer.empty()) {
    return refused(EBUSY, "line " + std::to_string(line) + " is in use by " + consumer);
  }
  if (std::optional<Error> error = chip.opened->RequestOutput(line, kResetReleasedLevel)) {
    return refused(error->error_number, error->reason);
  }
  return chip;
}

// The bus first: the reset line is the lock, taken last and given back
// when the bus cannot be used.
Opening<OpenedCable> Open(const CableOptions& options) {
  const SpidevSettings& settings = SpidevSettingsOf(options);
  std::uint32_t taken = 0;
  Opening<SpiBus> bus = OpenBus(settings.node, options.sck_hz, taken);
  if (bus.error) {
    return {nullptr, std::move(bus.error)};
  }
  Opening<GpioChip> reset = OpenResetLine(settings);
  if (reset.error) {
    return {nullptr, std::move(reset.error)};
  }
  TakenSpeedHz() = taken;
  auto opened = std::make_unique<OpenedCable>();
  opened->link = std::make_unique<SpidevLink>(std::move(bus.opened), settings.node,
                                              std::move(reset.opened), settings.reset_chip);
  return {std::move(opened), std::nullopt};
}

std::string Describe(const CableOptions& options) {
  const SpidevSettings& settings = SpidevSettingsOf(options);
  std::string described = "the SPI bus " + settings.node + " with /RES on line " +
                          std::to_string(settings.reset_line) + " of " + settings.reset_chip +
                          ", SCK asked for " + std::to_string(options.sck_hz) + " Hz";
  if (TakenSpeedHz() != 0) {
    described += ", the driver gives " + std::to_string(TakenSpeedHz()) + " Hz";
  }
  return described;
}

std::string Hint(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "There is no such SPI device: turn SPI on (on a Raspberry Pi, dtparam=spi=on in the "
             "boot configuration, then reboot); ls /dev/spidev* lists the buses.";
    case EACCES:
    case EPERM:
      return "Add your user to the spi group (usermod -aG spi USER, then log in again) or give "
             "/dev/spidev* to your user with a udev rule.";
    case ENOTTY:
      return "It is not an SPI device: give a /dev/spidevB.C node.";
    case ENOSYS:
      return "This build has no spidev: it needs Linux.";
    default:
      return "Check the device's name and that SPI is turned on.";
  }
}

// The bus's node as it was opened; the other failures come worded.
void Explain(Error& error) {
  error.lead = "Can't open the SPI bus " + error.object;
  error.hint = Hint(error.error_number);
}

// Each bus, with whether it can be opened; opening one sends nothing.
void List(const CableLookout& lookout, std::ostream& out) {
  ListDeviceNodes(lookout.device_folder, "spidev",
                  " (on a Raspberry Pi, dtparam=spi=on in the boot configuration)", out,
                  [](const std::string& node) {
                    const Opening<SpiBus> bus = InstalledSpiBusOpener()(node);
                    return bus.error ? "cannot be opened: " + Sentence(Explained(SpidevCable(), *bus.error))
                                     : std::string("can be opened");
                  });
}

}  // namespace

std::optional<Error> ParseSpiReset(const std::string& text, SpidevSettings& settings) {
  std::string chip;
  unsigned line = 0;
  if (!ParseChipOffsets(text, chip, std::span<unsigned>(&line, 1))) {
    return Error::Usage("--spi-reset takes CHIP:LINE, for example gpiochip0:25, not '" + text + "'");
  }
  settings.reset_chip = std::move(chip);
  settings.reset_line = line;
  return std::nullopt;
}

void InstallSpiBusOpener(SpiBusOpener open) {
  InstalledSpiBusOpener() = open ? std::move(open) : SpiBusOpener(OpenSpiBus);
}

const CableEntry& SpidevCable() {
  static const CableEntry entry{
      .name = "SPI buses through the kernel's spidev",
      .chooser = "--spidev",
#ifdef __linux__
      .offered = true,
#else
      .offered = false,
#endif
      .as_default = nullptr,
      .add_options = AddOptions,
      .open = Open,
      .describe = Describe,
      .explain = Explain,
      .list = List,
      .add_files = nullptr,
      .has_clock = true,
      .caption = [](const CableOptions& options) { return "SPI " + SpidevSettingsOf(options).node; },
  };
  return entry;
}
