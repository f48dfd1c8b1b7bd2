#include "cables/ftdi/ftdi_choice.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <string_view>
#include <vector>

#include "cables/ftdi/ftdi_plug_in_hint.h"

namespace {

constexpr unsigned kPortBits = 8;
constexpr const char* kChooseHint =
    "Choose one with --ftdi=SERIAL, --ftdi=s:VID:PID:SERIAL or --ftdi=d:ADDRESS; kavro-cli cables "
    "lists them, each with a choice that picks it alone.";

// A hexadecimal field of 1 to 4 digits, with or without 0x.
std::optional<std::uint16_t> HexField(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
  }
  unsigned value = 0;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || text.size() > 4 || result != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// At most `most` fields: the last one takes the rest, colons too.
std::vector<std::string_view> Fields(std::string_view text, std::size_t most) {
  std::vector<std::string_view> fields;
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos && fields.size() + 1 < most;
       colon = text.find(':')) {
    fields.push_back(text.substr(0, colon));
    text.remove_prefix(colon + 1);
  }
  fields.push_back(text);
  return fields;
}

// What a selector asks for: vendor and product, then an index or a serial;
// or a place on the bus.
struct Wanted {
  std::optional<std::uint16_t> vendor;
  std::optional<std::uint16_t> product;
  std::optional<unsigned> index;
  std::optional<std::string> serial;
  std::optional<std::string> bus_address;
};

std::optional<Wanted> ParseWanted(const std::string& text) {
  Wanted wanted;
  if (text.starts_with("d:")) {
    if (text.size() == 2) {
      return std::nullopt;
    }
    wanted.bus_address = text.substr(2);
    return wanted;
  }
  if (!text.starts_with("i:") && !text.starts_with("s:")) {
    if (text.empty()) {
      return std::nullopt;
    }
    wanted.serial = text;
    return wanted;
  }
  const bool by_index = text[0] == 'i';
  // A serial number is whatever follows VID:PID, colons too.
  const std::vector<std::string_view> fields =
      Fields(std::string_view(text).substr(2), by_index ? std::string_view::npos : 3);
  if (by_index ? fields.size() != 2 && fields.size() != 3 : fields.size() != 3) {
    return std::nullopt;
  }
  wanted.vendor = HexField(fields[0]);
  wanted.product = HexField(fields[1]);
  if (!wanted.vendor || !wanted.product) {
    return std::nullopt;
  }
  // Without an index, every device of that vendor and product: their order
  // on the bus is no choice.
  if (by_index && fields.size() == 3) {
    unsigned index = 0;
    const std::string_view field = fields[2];
    const auto [end, result] = std::from_chars(field.data(), field.data() + field.size(), index);
    if (field.empty() || result != std::errc() || end != field.data() + field.size()) {
      return std::nullopt;
    }
    wanted.index = index;
  } else if (!by_index) {
    if (fields[2].empty()) {
      return std::nullopt;
    }
    wanted.serial = std::string(fields[2]);
  }
  return wanted;
}

bool Matches(const Wanted& wanted, const FtdiDeviceInfo& device) {
  return (!wanted.vendor || *wanted.vendor == device.vendor) &&
         (!wanted.product || *wanted.product == device.product) &&
         (!wanted.index || *wanted.index == device.index) &&
         (!wanted.serial || *wanted.serial == device.serial) &&
         (!wanted.bus_address || *wanted.bus_address == device.bus_address);
}

std::string HexId(std::uint16_t value) {
  constexpr const char* kDigits = "0123456789abcdef";
  std::string id;
  for (int shift = 12; shift >= 0; shift -= 4) {
    id += kDigits[(value >> shift) & 0xF];
  }
  return id;
}

std::string Found(const std::vector<FtdiDeviceInfo>& devices) {
  std::string found;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (i > 0) {
      found += i + 1 == devices.size() ? " and " : ", ";
    }
    found += FtdiDeviceName(devices[i]);
  }
  return found;
}

Error Refusal(std::string lead, std::string reason, std::string hint) {
  Error error{Error::Kind::Cable, {}, 0, std::move(reason)};
  error.lead = std::move(lead);
  error.hint = std::move(hint);
  return error;
}

std::string PinNumbers(const FtdiPins& pins) {
  return std::to_string(pins.reset) + "," + std::to_string(pins.clock) + "," +
         std::to_string(pins.mosi) + "," + std::to_string(pins.miso);
}

}  // namespace

std::string FtdiChipName(FtdiChipType type) {
  switch (type) {
    case FtdiChipType::kFt232R:
      return "FT232R";
    case FtdiChipType::kFt232H:
      return "FT232H";
    case FtdiChipType::kFt2232H:
      return "FT2232H";
    case FtdiChipType::kOther:
      break;
  }
  return "FTDI chip";
}

std::string FtdiDeviceName(const FtdiDeviceInfo& device) {
  std::string name = FtdiChipName(device.type);
  if (!device.description.empty()) {
    name += " \"" + device.description + "\"";
  }
  return name + (device.serial.empty() ? " (no serial number)" : " (serial " + device.serial + ")");
}

std::optional<std::string> FtdiDeviceProblem(const std::string& text) {
  if (text.empty() || ParseWanted(text)) {
    return std::nullopt;
  }
  return "takes a serial number, i:VID:PID[:INDEX], s:VID:PID:SERIAL (VID and PID in "
         "hexadecimal, for example i:0403:6001) or d:ADDRESS, not '" + text + "'";
}

std::optional<Error> ChooseFtdiDevice(const std::string& wanted, const FtdiListing& listing,
                                      FtdiDeviceInfo& chosen) {
  const std::vector<FtdiDeviceInfo>& devices = listing.devices;
  if (devices.empty()) {
    return Refusal("No FTDI device is plugged in", {}, FtdiPlugInHint());
  }
  if (wanted.empty()) {
    if (devices.size() > 1) {
      return Refusal("Several FTDI devices are plugged in and --ftdi names none of them",
                     "found " + Found(devices), kChooseHint);
    }
    chosen = devices.front();
    return std::nullopt;
  }
  // A serial number may itself read as i:... or s:...: the device that
  // bears it is as much what the user named as those the form matches.
  const std::optional<Wanted> asked = ParseWanted(wanted);
  std::vector<FtdiDeviceInfo> matching;
  std::copy_if(devices.begin(), devices.end(), std::back_inserter(matching),
               [&](const FtdiDeviceInfo& device) {
                 return device.serial == wanted || (asked && Matches(*asked, device));
               });
  if (matching.size() == 1) {
    chosen = matching.front();
    return std::nullopt;
  }
  if (matching.empty()) {
    return Refusal("No FTDI device plugged in is --ftdi=" + wanted, "found " + Found(devices),
                   kChooseHint);
  }
  return Refusal("Several FTDI devices plugged in are --ftdi=" + wanted, "found " + Found(matching),
                 kChooseHint);
}

std::optional<std::string> FtdiChooser(const FtdiDeviceInfo& device, const FtdiListing& listing) {
  const std::string id = HexId(device.vendor) + ":" + HexId(device.product);
  std::vector<std::string> choices;
  if (!device.serial.empty()) {
    choices = {device.serial, "s:" + id + ":" + device.serial};
  }
  choices.push_back("i:" + id);
  if (!device.bus_address.empty()) {
    choices.push_back("d:" + device.bus_address);
  }
  // A serial number that is a malformed selector ("s:12") is no choice the
  // command line takes.
  for (const std::string& choice : choices) {
    FtdiDeviceInfo chosen;
    if (!FtdiDeviceProblem(choice) && !ChooseFtdiDevice(choice, listing, chosen) && chosen == device) {
      return "--ftdi=" + choice;
    }
  }
  return std::nullopt;
}

std::optional<Error> ParseFtdiPins(const std::string& text, FtdiPins& pins) {
  std::array<unsigned, 4> bits{};
  const char* next = text.data();
  const char* const end = text.data() + text.size();
  for (std::size_t i = 0; i < bits.size(); ++i) {
    const auto [stop, result] = std::from_chars(next, end, bits[i]);
    const bool last = i + 1 == bits.size();
    if (result != std::errc() || stop == next || bits[i] >= kPortBits ||
        (last ? stop != end : stop == end || *stop != ',')) {
      return Error::Usage("--ftdi-pins takes RES,SCK,MOSI,MISO as bits 0 to 7 of the chip's first "
                          "port, for example 4,0,2,1, not '" + text + "'");
    }
    next = stop + 1;
  }
  std::set<unsigned> seen;
  for (const unsigned bit : bits) {
    if (!seen.insert(bit).second) {
      return Error::Usage("--ftdi-pins names bit " + std::to_string(bit) +
                          " twice: each of RES, SCK, MOSI and MISO needs a pin of its own");
    }
  }
  pins = {bits[0], bits[1], bits[2], bits[3]};
  return std::nullopt;
}

FtdiPins DefaultFtdiPins(FtdiMode mode) {
  if (mode == FtdiMode::kMpsse) {
    return {.reset = 3, .clock = 0, .mosi = 1, .miso = 2};
  }
  return {.reset = 4, .clock = 0, .mosi = 2, .miso = 1};
}

std::optional<std::string> MpssePinsProblem(const FtdiPins& pins) {
  if (pins.clock == 0 && pins.mosi == 1 && pins.miso == 2) {
    return std::nullopt;
  }
  return "names " + PinNumbers(pins) +
         ", but in MPSSE mode SCK, MOSI and MISO are ADBUS0, 1 and 2 and cannot move: only RES "
         "may, for example 5,0,1,2";
}

std::optional<Error> ResolveFtdiMode(const FtdiChoice& settings, const FtdiDeviceInfo& device,
                                     FtdiMode& mode, FtdiPins& pins) {
  const std::string name = FtdiDeviceName(device);
  if (device.type == FtdiChipType::kOther) {
    return Refusal("Can't use the FTDI device " + name,
                   "the cable knows the FT232R, the FT232H and the FT2232H, and no other chip",
                   "Plug in one of those, or choose it with --ftdi=SERIAL.");
  }
  mode = settings.mode;
  if (mode == FtdiMode::kByChip) {
    mode = device.type == FtdiChipType::kFt232R ? FtdiMode::kBitbang : FtdiMode::kMpsse;
  }
  if (mode == FtdiMode::kMpsse && device.type == FtdiChipType::kFt232R) {
    return Refusal("Can't use the FTDI device " + name + " in MPSSE mode",
                   "the FT232R has no MPSSE", "Leave --ftdi-mode out, or give --ftdi-mode bitbang.");
  }
  pins = settings.pins.value_or(DefaultFtdiPins(mode));
  if (mode == FtdiMode::kMpsse) {
    if (const std::optional<std::string> problem = MpssePinsProblem(pins)) {
      return Refusal("Can't use the FTDI device " + name + " with --ftdi-pins " + PinNumbers(pins),
                     "in MPSSE mode SCK, MOSI and MISO are ADBUS0, 1 and 2 and cannot move",
                     "Move only RES, or give --ftdi-mode bitbang.");
    }
  }
  return std::nullopt;
}
