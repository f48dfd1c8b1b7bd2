#include "cables/usbasp/usbasp_cable.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iterator>
#include <utility>

#include "cables/option_checks.h"
#include "cables/usbasp/usbasp_hint.h"
#include "cables/usbasp/usbasp_link.h"

namespace {

constexpr const char* kChooseHint =
    "Choose one with --usbasp=SERIAL or --usbasp=BUS:ADDRESS, as kavro-cli cables lists them.";

// What -v and a window's caption say of the USBasp open last.
std::string& Described() {
  static std::string described;
  return described;
}
std::string& Captioned() {
  static std::string captioned;
  return captioned;
}

struct BusAddress {
  unsigned bus;
  unsigned address;
};

// BUS:ADDRESS in decimal, as lsusb shows them ("001:005" as well).
std::optional<BusAddress> ParseBusAddress(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    return std::nullopt;
  }
  const std::optional<unsigned> bus = WholeNumber<unsigned>(std::string_view(text).substr(0, colon), 255);
  const std::optional<unsigned> address = WholeNumber<unsigned>(std::string_view(text).substr(colon + 1), 255);
  if (!bus || !address) {
    return std::nullopt;
  }
  return BusAddress{*bus, *address};
}

std::optional<std::string> DeviceProblem(const std::string& text) {
  if (text.find(':') != std::string::npos && !ParseBusAddress(text)) {
    return "takes SERIAL or BUS:ADDRESS (decimal, as lsusb shows them), not '" + text + "'";
  }
  return std::nullopt;
}

CLI::Option* AddOptions(const CableSetup& setup) {
  CableOptions& options = setup.options;
  // A flag, so that its device comes only as --usbasp=DEVICE and the
  // argument after a bare --usbasp stays the command.
  CLI::Option* usbasp = setup.app
                            .add_flag("--usbasp{}", UsbaspSettingsOf(options).device,
                                      "a USBasp USB programmer; DEVICE: its serial\n"
                                      "number or BUS:ADDRESS, needed when more than one\n"
                                      "is plugged in")
                            ->option_text("[=DEVICE]")
                            ->check(Takes(DeviceProblem))
                            ->group(setup.group);
  setup.checks.push_back([&app = setup.app, &options, &entry = setup.entry] {
    if (options.entry == &entry) {
      RefusePaceFor("--usbasp", app);
    }
  });
  return usbasp;
}

Error Refusal(std::string lead, std::string reason, std::string hint) {
  Error error{Error::Kind::Cable, {}, 0, std::move(reason)};
  error.lead = std::move(lead);
  error.hint = std::move(hint);
  return error;
}

std::string Found(const std::vector<UsbaspInfo>& devices) {
  std::string found;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (i > 0) {
      found += i + 1 == devices.size() ? " and " : ", ";
    }
    found += UsbaspDeviceName(devices[i]);
  }
  return found;
}

bool Matches(const std::string& wanted, const UsbaspInfo& device) {
  if (const std::optional<BusAddress> at = ParseBusAddress(wanted)) {
    return at->bus == device.bus && at->address == device.address;
  }
  return device.serial == wanted;
}

// The failures of the bus and of the opening; the choice words its own.
void Explain(Error& error) {
  error.lead = error.object.empty() ? "Can't use the USBasps" : "Can't open the USBasp " + error.object;
  error.hint = UsbaspHint(error.error_number);
}

Opening<OpenedCable> Refused(Error error) { return {nullptr, Explained(UsbaspCable(), std::move(error))}; }

Opening<OpenedCable> Open(const CableOptions& options) {
  Described().clear();
  Captioned().clear();
  Opening<UsbaspBus> bus = UsbaspBus::Open();
  if (bus.error) {
    return Refused(std::move(*bus.error));
  }
  UsbaspListing listing = bus.opened->List();
  if (listing.error) {
    return Refused(std::move(*listing.error));
  }
  UsbaspInfo chosen;
  if (std::optional<Error> error = ChooseUsbasp(UsbaspSettingsOf(options).device, listing, chosen)) {
    return Refused(std::move(*error));
  }
  const std::string name = UsbaspDeviceName(chosen);
  Opening<UsbaspDevice> device = bus.opened->Open(chosen);
  if (device.error) {
    device.error->object = name;
    return Refused(std::move(*device.error));
  }
  Opening<UsbaspLink> link = UsbaspLink::Start(std::move(device.opened), name, chosen.bcd_device, options.sck_hz);
  if (link.error) {
    return Refused(std::move(*link.error));
  }
  Described() = "the USBasp " + name + ", " + link.opened->Describe();
  Captioned() = "USBasp " + (chosen.serial.empty() ? std::to_string(chosen.bus) + ":" + std::to_string(chosen.address)
                                                   : chosen.serial);
  auto opened = std::make_unique<OpenedCable>();
  opened->link = std::move(link.opened);
  return {std::move(opened), std::nullopt};
}

std::string Describe(const CableOptions& options) {
  if (!Described().empty()) {
    return Described();
  }
  const std::string& device = UsbaspSettingsOf(options).device;
  return device.empty() ? "the USBasp plugged in" : "the USBasp " + device;
}

// "USBasp 0042", "USBasp 1:5".
std::string Caption(const CableOptions& options) {
  if (!Captioned().empty()) {
    return Captioned();
  }
  const std::string& device = UsbaspSettingsOf(options).device;
  return device.empty() ? "USBasp" : "USBasp " + device;
}

// The option that chooses it: its serial where no other has the same.
std::string Chooser(const UsbaspInfo& device, const std::vector<UsbaspInfo>& devices) {
  const auto same_serial = std::count_if(devices.begin(), devices.end(), [&device](const UsbaspInfo& other) {
    return other.serial == device.serial;
  });
  if (!device.serial.empty() && same_serial == 1) {
    return "--usbasp=" + device.serial;
  }
  return "--usbasp=" + std::to_string(device.bus) + ":" + std::to_string(device.address);
}

// Each with its bus and address, serial and firmware, and the option that
// chooses it; one that cannot be opened with why.
void List(const CableLookout&, std::ostream& out) {
  Opening<UsbaspBus> bus = UsbaspBus::Open();
  UsbaspListing listing;
  if (bus.error) {
    listing.error = std::move(bus.error);
  } else {
    listing = bus.opened->List();
  }
  if (listing.error) {
    out << "  cannot be listed: " << Sentence(Explained(UsbaspCable(), std::move(*listing.error))) << '\n';
    return;
  }
  if (listing.devices.empty()) {
    out << "  none plugged in\n";
    return;
  }
  for (const UsbaspInfo& device : listing.devices) {
    if (device.unreadable) {
      Error error = *device.unreadable;
      error.object = UsbaspDeviceName(device);
      out << "  " << error.object << ": cannot be opened: " << Sentence(Explained(UsbaspCable(), error)) << '\n';
      continue;
    }
    out << "  " << UsbaspDeviceName(device) << ", firmware " << UsbaspRelease(device.bcd_device) << ": "
        << Chooser(device, listing.devices) << '\n';
  }
}

}  // namespace

std::string UsbaspDeviceName(const UsbaspInfo& device) {
  std::string name = std::to_string(device.bus) + ":" + std::to_string(device.address);
  if (!device.serial.empty()) {
    name += " (serial " + device.serial + ")";
  }
  return name;
}

std::optional<Error> ChooseUsbasp(const std::string& wanted, const UsbaspListing& listing, UsbaspInfo& chosen) {
  std::vector<UsbaspInfo> readable;
  std::copy_if(listing.devices.begin(), listing.devices.end(), std::back_inserter(readable),
               [](const UsbaspInfo& device) { return !device.unreadable; });
  // One that cannot be opened is refused for its reason where it is the
  // one asked for, or where nothing else could be the one.
  for (const UsbaspInfo& device : listing.devices) {
    const std::optional<BusAddress> at = ParseBusAddress(wanted);
    const bool named = at && at->bus == device.bus && at->address == device.address;
    if (device.unreadable && (named || readable.empty())) {
      Error error = *device.unreadable;
      error.object = UsbaspDeviceName(device);
      return error;
    }
  }
  if (readable.empty()) {
    return Refusal("No USBasp is plugged in", {}, UsbaspPlugInHint());
  }
  if (wanted.empty()) {
    if (readable.size() > 1) {
      return Refusal("Several USBasps are plugged in and --usbasp names none of them", "found " + Found(readable),
                     kChooseHint);
    }
    chosen = readable.front();
    return std::nullopt;
  }
  std::vector<UsbaspInfo> matching;
  std::copy_if(readable.begin(), readable.end(), std::back_inserter(matching),
               [&wanted](const UsbaspInfo& device) { return Matches(wanted, device); });
  if (matching.size() == 1) {
    chosen = matching.front();
    return std::nullopt;
  }
  if (matching.empty()) {
    return Refusal("No USBasp plugged in is --usbasp=" + wanted, "found " + Found(readable), kChooseHint);
  }
  return Refusal("Several USBasps plugged in are --usbasp=" + wanted, "found " + Found(matching), kChooseHint);
}

const CableEntry& UsbaspCable() {
  static const CableEntry entry{
      .name = "USBasp USB programmers",
      .chooser = "--usbasp",
      .offered = true,
      .as_default = nullptr,
      .add_options = AddOptions,
      .open = Open,
      .describe = Describe,
      .explain = Explain,
      .list = List,
      .add_files = nullptr,
      .has_clock = true,
      .caption = Caption,
  };
  return entry;
}
