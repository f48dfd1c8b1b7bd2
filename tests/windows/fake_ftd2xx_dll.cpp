// A stand-in for FTDI's D2XX driver DLL, ftd2xx.dll: FTDI devices that are
// not there, the first port of each wired to a simulated ATmega103
// (tests/support/ftdi_chip_on_target.h on tests/support/fake_chip_port.h),
// so that kavro-cli's FTDI cable runs end to end without hardware. Only
// the exports the cable uses, declared as FTDI's D2XX Programmer's Guide
// documents them.
//
// Set up by KAVRO_FAKE_FTD2XX, a comma-separated list: FakeChipPort's own
// items (state=, report=, mark=, busy-page=, absent) and
//   device=TYPE:SERIAL:DESCRIPTION  a device plugged in, TYPE 232R, 232H or
//                  2232H (listed as the driver lists it: once per port, the
//                  port's letter after the serial number and description);
//                  without any, one FT232R, A50285BI, "FT232R USB UART"
//   none           no device plugged in
//   held=SERIAL    another program holds that device: FT_OpenEx fails
//   pins=RES,SCK,MOSI,MISO  where the target's lines are on the chip's
//                  first port; by default where the cable puts them for the
//                  mode the chip is set to
//   unplug-after=N the device goes away after N bytes written: every call
//                  on it answers FT_IO_ERROR from then on
// The report's stray_accesses adds the bytes that the chip could not take
// as the cable means them (FtdiChipOnTarget::StrayBytes).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_chip_port.h"
#include "tests/support/ftdi_chip_on_target.h"

namespace {

constexpr const char* kSettingsVariable = "KAVRO_FAKE_FTD2XX";

using FtHandle = void*;
using FtStatus = ULONG;
constexpr FtStatus kFtOk = 0;
constexpr FtStatus kFtInvalidHandle = 1;
constexpr FtStatus kFtDeviceNotFound = 2;
constexpr FtStatus kFtDeviceNotOpened = 3;
constexpr FtStatus kFtIoError = 4;
constexpr FtStatus kFtInvalidParameter = 6;
constexpr DWORD kOpenBySerialNumber = 1;
constexpr DWORD kOpenByLocation = 4;
constexpr ULONG kPurgeRx = 1;
constexpr DWORD kFlagOpened = 1;
constexpr DWORD kFlagHighSpeed = 2;

struct FakeDevice {
  DWORD type;
  DWORD id;
  std::string serial;
  std::string description;
  bool high_speed;
  bool held = false;
  bool open = false;
};

struct Settings {
  std::vector<FakeDevice> devices;
  std::optional<FtdiTargetWiring> wiring;
  std::optional<std::uint64_t> unplug_after;
};

// A device of `type` as the driver lists it: one entry per port.
void Plug(const std::string& type, const std::string& serial, const std::string& description,
          std::vector<FakeDevice>& devices) {
  if (type == "2232H") {
    for (const char port : {'A', 'B'}) {
      devices.push_back({6, 0x04036010, serial + port, description + ' ' + port, true});
    }
  } else if (type == "232H") {
    devices.push_back({8, 0x04036014, serial, description, true});
  } else {
    devices.push_back({5, 0x04036001, serial, description, false});
  }
}

Settings ReadSettings() {
  Settings settings;
  bool none = false;
  std::vector<std::string> held;
  const char* const text = std::getenv(kSettingsVariable);
  std::stringstream items(text != nullptr ? text : "");
  std::string item;
  while (std::getline(items, item, ',')) {
    if (item == "none") {
      none = true;
    } else if (item.starts_with("device=")) {
      std::stringstream fields(item.substr(7));
      std::string type;
      std::string serial;
      std::string description;
      std::getline(fields, type, ':');
      std::getline(fields, serial, ':');
      std::getline(fields, description);
      Plug(type, serial, description, settings.devices);
    } else if (item.starts_with("held=")) {
      held.push_back(item.substr(5));
    } else if (item.starts_with("pins=")) {
      FtdiTargetWiring wiring;
      char comma = 0;
      std::stringstream(item.substr(5)) >> wiring.reset >> comma >> wiring.clock >> comma >>
          wiring.mosi >> comma >> wiring.miso;
      settings.wiring = wiring;
    } else if (item.starts_with("unplug-after=")) {
      settings.unplug_after = std::stoull(item.substr(13));
    }
  }
  if (none) {
    settings.devices.clear();
  } else if (settings.devices.empty()) {
    Plug("232R", "A50285BI", "FT232R USB UART", settings.devices);
  }
  for (FakeDevice& device : settings.devices) {
    device.held = std::ranges::find(held, device.serial) != held.end();
  }
  return settings;
}

// The simulated chip's port as a backend for the FTDI chip's pins.
class FakePortTarget final : public PortBackend {
 public:
  explicit FakePortTarget(FakeChipPort& port) : port_(port) {}
  void Write(std::uint16_t address, std::uint8_t value) override { port_.Write(address, value); }
  std::uint8_t Read(std::uint16_t address) override { return port_.Read(address); }

 private:
  FakeChipPort& port_;
};

// Made at the first call; the chip is saved when the DLL is unloaded.
struct Fake {
  Settings settings = ReadSettings();
  std::unique_ptr<FakeChipPort> port;
  std::unique_ptr<FakePortTarget> target;
  std::unique_ptr<FtdiChipOnTarget> pins;
  std::uint64_t bytes_written = 0;

  ~Fake() {
    if (port != nullptr) {
      port->AddStrayAccesses(pins->StrayBytes());
    }
  }

  FtdiChipOnTarget& Pins() {
    if (port == nullptr) {
      port = std::make_unique<FakeChipPort>(kSettingsVariable);
      target = std::make_unique<FakePortTarget>(*port);
      pins = std::make_unique<FtdiChipOnTarget>(*target, kFtdiBitbangWiring);
    }
    return *pins;
  }

  bool Unplugged() const { return settings.unplug_after && bytes_written >= *settings.unplug_after; }
};

std::unique_ptr<Fake> fake;

Fake& TheFake() {
  if (fake == nullptr) {
    fake = std::make_unique<Fake>();
  }
  return *fake;
}

// A handle is the device's place in the list, from 1.
FakeDevice* DeviceOf(FtHandle handle) {
  std::vector<FakeDevice>& devices = TheFake().settings.devices;
  const auto place = reinterpret_cast<std::uintptr_t>(handle);
  if (place == 0 || place > devices.size() || !devices[place - 1].open) {
    return nullptr;
  }
  return &devices[place - 1];
}

// The status of a call on an open device that is still there.
FtStatus Usable(FtHandle handle) {
  if (DeviceOf(handle) == nullptr) {
    return kFtInvalidHandle;
  }
  return TheFake().Unplugged() ? kFtIoError : kFtOk;
}

void CopyString(const std::string& text, void* to, std::size_t size) {
  if (to != nullptr) {
    std::memset(to, 0, size);
    std::memcpy(to, text.data(), std::min(text.size(), size - 1));
  }
}

}  // namespace

extern "C" {

__declspec(dllexport) FtStatus WINAPI FT_CreateDeviceInfoList(DWORD* count) {
  *count = static_cast<DWORD>(TheFake().settings.devices.size());
  return kFtOk;
}

__declspec(dllexport) FtStatus WINAPI FT_GetDeviceInfoDetail(DWORD index, DWORD* flags,
                                                             DWORD* type, DWORD* id,
                                                             DWORD* location, void* serial,
                                                             void* description, FtHandle* handle) {
  const std::vector<FakeDevice>& devices = TheFake().settings.devices;
  if (index >= devices.size()) {
    return kFtDeviceNotFound;
  }
  const FakeDevice& device = devices[index];
  *flags = (device.open ? kFlagOpened : 0) | (device.high_speed ? kFlagHighSpeed : 0);
  *type = device.type;
  *id = device.id;
  *location = 0x11 + index;
  CopyString(device.serial, serial, 16);
  CopyString(device.description, description, 64);
  *handle = nullptr;
  return kFtOk;
}

__declspec(dllexport) FtStatus WINAPI FT_OpenEx(void* what, DWORD how, FtHandle* handle) {
  std::vector<FakeDevice>& devices = TheFake().settings.devices;
  for (std::size_t index = 0; index < devices.size(); ++index) {
    FakeDevice& device = devices[index];
    const bool wanted = how == kOpenBySerialNumber
                            ? device.serial == static_cast<const char*>(what)
                            : how == kOpenByLocation &&
                                  reinterpret_cast<std::uintptr_t>(what) == 0x11 + index;
    if (wanted) {
      if (device.held || device.open) {
        return kFtDeviceNotOpened;
      }
      device.open = true;
      *handle = reinterpret_cast<FtHandle>(index + 1);
      return kFtOk;
    }
  }
  return kFtDeviceNotFound;
}

__declspec(dllexport) FtStatus WINAPI FT_Close(FtHandle handle) {
  FakeDevice* const device = DeviceOf(handle);
  if (device == nullptr) {
    return kFtInvalidHandle;
  }
  device->open = false;
  return kFtOk;
}

__declspec(dllexport) FtStatus WINAPI FT_SetBitMode(FtHandle handle, UCHAR mask, UCHAR mode) {
  if (const FtStatus status = Usable(handle); status != kFtOk) {
    return status;
  }
  const bool mpsse = mode == 0x02;
  if (mode != 0x00 && mode != 0x04 && !mpsse) {
    return kFtInvalidParameter;
  }
  Fake& the_fake = TheFake();
  FtdiChipOnTarget& pins = the_fake.Pins();
  pins.SetWiring(the_fake.settings.wiring.value_or(mpsse ? kFtdiMpsseWiring : kFtdiBitbangWiring));
  pins.SetBitMode(mask, mode == 0x04 ? FtdiBitMode::kSyncBitbang
                        : mpsse      ? FtdiBitMode::kMpsse
                                     : FtdiBitMode::kReset);
  return kFtOk;
}

__declspec(dllexport) FtStatus WINAPI FT_SetBaudRate(FtHandle handle, ULONG /*baud*/) {
  return Usable(handle);
}

__declspec(dllexport) FtStatus WINAPI FT_SetLatencyTimer(FtHandle handle, UCHAR /*milliseconds*/) {
  return Usable(handle);
}

__declspec(dllexport) FtStatus WINAPI FT_SetTimeouts(FtHandle handle, ULONG /*read_ms*/,
                                                     ULONG /*write_ms*/) {
  return Usable(handle);
}

__declspec(dllexport) FtStatus WINAPI FT_Purge(FtHandle handle, ULONG mask) {
  if (const FtStatus status = Usable(handle); status != kFtOk) {
    return status;
  }
  if ((mask & kPurgeRx) != 0) {
    TheFake().Pins().Sent().clear();
  }
  return kFtOk;
}

// Takes the bytes as far as the device stays plugged in.
__declspec(dllexport) FtStatus WINAPI FT_Write(FtHandle handle, void* bytes, DWORD count,
                                               DWORD* written) {
  *written = 0;
  if (const FtStatus status = Usable(handle); status != kFtOk) {
    return status;
  }
  Fake& the_fake = TheFake();
  DWORD taking = count;
  if (the_fake.settings.unplug_after) {
    taking = static_cast<DWORD>(
        std::min<std::uint64_t>(count, *the_fake.settings.unplug_after - the_fake.bytes_written));
  }
  the_fake.Pins().Write({static_cast<const std::uint8_t*>(bytes), taking});
  the_fake.bytes_written += taking;
  *written = taking;
  return taking < count ? kFtIoError : kFtOk;
}

// What the chip has sent, up to `count`: at once, as when the read's
// timeout has run out.
__declspec(dllexport) FtStatus WINAPI FT_Read(FtHandle handle, void* bytes, DWORD count,
                                              DWORD* read) {
  *read = 0;
  if (const FtStatus status = Usable(handle); status != kFtOk) {
    return status;
  }
  std::deque<std::uint8_t>& sent = TheFake().Pins().Sent();
  const std::size_t taking = std::min<std::size_t>(count, sent.size());
  std::copy_n(sent.begin(), taking, static_cast<std::uint8_t*>(bytes));
  sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(taking));
  *read = static_cast<DWORD>(taking);
  return kFtOk;
}

__declspec(dllexport) FtStatus WINAPI FT_GetQueueStatus(FtHandle handle, DWORD* queued) {
  *queued = 0;
  if (const FtStatus status = Usable(handle); status != kFtOk) {
    return status;
  }
  *queued = static_cast<DWORD>(TheFake().Pins().Sent().size());
  return kFtOk;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) {
    fake.reset();
  }
  return TRUE;
}

}  // extern "C"
