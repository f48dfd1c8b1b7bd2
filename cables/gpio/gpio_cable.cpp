#include "cables/gpio/gpio_cable.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <utility>
#include <vector>

#include "cables/device_nodes.h"
#include "cables/gpio/gpio_option.h"
#include "cables/option_checks.h"
#include "command_line/completion_words.h"

namespace {

GpioChipOpener& InstalledGpioChipOpener() {
  static GpioChipOpener opener = OpenGpioChip;
  return opener;
}

// The chips there are, as the first part of the value: "gpiochip0:".
std::vector<std::string> ChipsToOffer() {
  std::vector<std::string> chips;
  for (const std::string& node : DeviceNodes(CableLookout{}.device_folder, "gpiochip")) {
    chips.push_back(node.substr(node.rfind('/') + 1) + ":");
  }
  return chips;
}

CLI::Option* AddOptions(const CableSetup& setup) {
  CableOptions& options = setup.options;
  CLI::Option* gpio = setup.app
      .add_option_function<std::string>(
          "--gpio",
          [&options](const std::string& text) {
            ThrowUsageOf("--gpio", ParseGpioOption(text, GpioSettings(options)));
          },
          "GPIO lines through the kernel's GPIO device, for\n"
          "example gpiochip0:25,10,11,9 (mind the levels: the\n"
          "README says how)")
      ->option_text("CHIP:RES,MOSI,SCK,MISO")
      ->group(setup.group);
  return OffersValues(gpio, ChipsToOffer);
}

Opening<OpenedCable> Open(const CableOptions& options) {
  return PortCable(GpioCable(), OpenGpioPort(GpioSettings(options), InstalledGpioChipOpener()));
}

std::string Describe(const CableOptions& options) {
  const GpioLines& lines = GpioSettings(options);
  return "GPIO lines " + std::to_string(lines.reset) + " (RES), " + std::to_string(lines.mosi) +
         " (MOSI), " + std::to_string(lines.clock) + " (SCK) and " + std::to_string(lines.miso) +
         " (MISO) of " + lines.chip;
}

std::string Hint(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENODEV:
      return "There is no such GPIO chip: gpiodetect lists them, as gpiochipN.";
    case EACCES:
    case EPERM:
      return "Add your user to the gpio group (usermod -aG gpio USER, then log in again) or give "
             "/dev/gpiochip* to your user with a udev rule.";
    case EBUSY:
      return "Free the line (for an SPI driver such as spi0, turn the SPI interface off) or "
             "choose other lines.";
    case ERANGE:
      return "Choose offsets within the chip's lines: gpioinfo lists them.";
    case ENOSYS:
      return "Build the program with libgpiod (Debian's libgpiod-dev) installed.";
    default:
      return "Check the chip's name and the line offsets.";
  }
}

void Explain(Error& error) {
  error.lead = "Can't use the GPIO lines of " + error.object;
  error.hint = Hint(error.error_number);
}

// Each chip with its line count, or why it cannot be opened.
void List(const CableLookout& lookout, std::ostream& out) {
  ListDeviceNodes(lookout.device_folder, "gpiochip", "", out, [](const std::string& chip) {
    const Opening<GpioChip> opened = InstalledGpioChipOpener()(chip);
    return opened.error ? "cannot be opened: " + Sentence(Explained(GpioCable(), *opened.error))
                        : std::to_string(opened.opened->LineCount()) + " lines";
  });
}

}  // namespace

void InstallGpioChipOpener(GpioChipOpener open) {
  InstalledGpioChipOpener() = open ? std::move(open) : GpioChipOpener(OpenGpioChip);
}

Opening<GpioChip> OpenInstalledGpioChip(const std::string& name) {
  return InstalledGpioChipOpener()(name);
}

const CableEntry& GpioCable() {
  static const CableEntry entry{
      .name = "GPIO chips",
      .chooser = "--gpio",
      .offered = true,
      .as_default = nullptr,
      .add_options = AddOptions,
      .open = Open,
      .describe = Describe,
      .explain = Explain,
      .list = List,
      .add_files = nullptr,
      .has_clock = false,
      .caption = [](const CableOptions& options) { return "GPIO " + GpioSettings(options).chip; },
  };
  return entry;
}
