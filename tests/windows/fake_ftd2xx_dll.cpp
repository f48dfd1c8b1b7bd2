// A stand-in for FTDI's D2XX driver DLL, ftd2xx.dll: FTDI devices that are
// not there, the first port of each wired to a simulated ATmega103
// (tests/support/fake_ftdi_chip.h on tests/support/fake_chip_port.h), so
// that kavro-cli's FTDI cable runs end to end without hardware. Only the
// exports the cable uses, declared as FTDI's D2XX Programmer's Guide
// documents them. As the driver does, it reads the chip by itself while a
// program writes, holding up to 4 KiB of its samples or replies until
// FT_Read takes them, and the chip stops while that is full; FT_Read and
// FT_Write may run on two threads at once. A call that waits for the other
// thread waits at most the timeouts set, then returns short: only a program
// that reads less or more than it asked the chip for ever waits so.
//
// Set up by KAVRO_FAKE_FTD2XX, a comma-separated list: FakeChipPort's own
// items (state=, report=, mark=, busy-page=, absent) and
//   device=TYPE:SERIAL:DESCRIPTION  a device plugged in, TYPE 232R, 232H or
//                  2232H (listed as the driver lists it: once per port, the
//                  port's letter after the serial number and description);
//                  without any, one FT232R, A50285BI, "FT232R USB UART"
//   none           no device plugged in
//   held=SERIAL    another program holds that device: the driver lists it
//                  as open, without its serial number and description, and
//                  FT_OpenEx fails
//   refuse=SERIAL  listed as free, but FT_OpenEx fails on it (taken since)
//   pins=RES:SCK:MOSI:MISO  where the target's lines are on the chip's
//                  first port; by default where the cable puts them for the
//                  mode the chip is set to
//   no-wait        no call waits for another thread: a read or write the
//                  chip cannot fill returns short at once
//   unplug-at=N    the device goes away at the Nth call on it: that call
//                  and every one after it answer FT_IO_ERROR
//   ftdi=PATH      written at the end, what the program left the FTDI chip
//                  with and what the chip met: "reset=released|held
//                  mode=reset|bitbang|mpsse stalls=N unknown_opcodes=HEX..."
//                  (the MPSSE opcodes it answered with 0xFA, space-separated)
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_chip_port.h"
#include "tests/support/fake_ftdi_chip.h"
#include "tests/support/stand_in_settings.h"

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
constexpr DWORD kFirstLocation = 0x11;

// What the driver holds of the chip's samples and replies, unread.
constexpr std::size_t kDriverQueueBytes = 4096;

constexpr FtdiPins kBitbangWiring{.reset = 4, .clock = 0, .mosi = 2, .miso = 1};
constexpr FtdiPins kMpsseWiring{.reset = 3, .clock = 0, .mosi = 1, .miso = 2};

struct FakeDevice {
  DWORD type;
  DWORD id;
  std::string serial;
  std::string description;
  FtdiChipType chip_type;
  bool held = false;
  bool refused = false;
  bool open = false;
};

struct Settings {
  std::vector<FakeDevice> devices;
  std::optional<FtdiPins> wiring;
  int unplug_at = 0;
  bool waits = true;
  std::string ftdi_path;
};

// A device of `type` as the driver lists it: one entry per port.
void Plug(const std::string& type, const std::string& serial, const std::string& description,
          std::vector<FakeDevice>& devices) {
  if (type == "2232H") {
    for (const char port : {'A', 'B'}) {
      devices.push_back(
          {6, 0x04036010, serial + port, description + ' ' + port, FtdiChipType::kFt2232H});
    }
  } else if (type == "232H") {
    devices.push_back({8, 0x04036014, serial, description, FtdiChipType::kFt232H});
  } else {
    devices.push_back({5, 0x04036001, serial, description, FtdiChipType::kFt232R});
  }
}

Settings ReadSettings() {
  Settings settings;
  bool none = false;
  std::vector<std::string> held;
  std::vector<std::string> refused;
  for (const std::string& item : StandInSettings(kSettingsVariable)) {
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
    } else if (item.starts_with("refuse=")) {
      refused.push_back(item.substr(7));
    } else if (item.starts_with("pins=")) {
      FtdiPins wiring;
      char comma = 0;
      std::stringstream(item.substr(5)) >> wiring.reset >> comma >> wiring.clock >> comma >>
          wiring.mosi >> comma >> wiring.miso;
      settings.wiring = wiring;
    } else if (item == "no-wait") {
      settings.waits = false;
    } else if (item.starts_with("unplug-at=")) {
      settings.unplug_at = std::stoi(item.substr(10));
    } else if (item.starts_with("ftdi=")) {
      settings.ftdi_path = item.substr(5);
    }
  }
  if (none) {
    settings.devices.clear();
  } else if (settings.devices.empty()) {
    Plug("232R", "A50285BI", "FT232R USB UART", settings.devices);
  }
  for (FakeDevice& device : settings.devices) {
    device.held = std::ranges::find(held, device.serial) != held.end();
    device.refused = std::ranges::find(refused, device.serial) != refused.end();
  }
  return settings;
}

// The simulated chip's port as the target of the FTDI chip's pins.
class FakePortTarget final : public PortBackend {
 public:
  explicit FakePortTarget(FakeChipPort& port) : port_(port) {}
  void Write(std::uint16_t address, std::uint8_t value) override { port_.Write(address, value); }
  std::uint8_t Read(std::uint16_t address) override { return port_.Read(address); }

 private:
  FakeChipPort& port_;
};

// Made at the first call; the simulated chip, made at the first opening,
// is saved when the DLL is unloaded. One device is open at a time.
struct Fake {
  Settings settings = ReadSettings();
  std::unique_ptr<FakeChipPort> port;
  std::unique_ptr<FakePortTarget> target;
  FakeFtdiChip::Record record;
  std::unique_ptr<FakeFtdiChip> chip;
  // Every call below is made with it held; FT_Read and FT_Write wait on
  // `moved` for each other.
  std::mutex mutex;
  std::condition_variable moved;
  std::deque<std::uint8_t> driver_queue;
  std::chrono::milliseconds read_timeout{5000};
  std::chrono::milliseconds write_timeout{5000};
  int calls = 0;
  bool gone = false;

  Fake(const Fake&) = delete;
  Fake& operator=(const Fake&) = delete;
  Fake() = default;

  // A call on the open device; from the unplug-at'th on, it is gone.
  bool Answers() {
    ++calls;
    if (settings.unplug_at != 0 && calls >= settings.unplug_at && !gone) {
      gone = true;
      moved.notify_all();
    }
    return !gone;
  }
  ~Fake() {
    if (port == nullptr || settings.ftdi_path.empty()) {
      return;
    }
    std::string text = std::string("reset=") + (ResetReleased() ? "released" : "held") +
                       " mode=" + ModeName() + " stalls=" + std::to_string(record.stalls) +
                       " unknown_opcodes=";
    constexpr const char* kDigits = "0123456789ABCDEF";
    for (std::size_t index = 0; index < record.unknown_opcodes.size(); ++index) {
      const std::uint8_t opcode = record.unknown_opcodes[index];
      text += index == 0 ? "" : " ";
      text += {kDigits[opcode >> 4], kDigits[opcode & 0xF]};
    }
    text += '\n';
    WriteReplacingFile(settings.ftdi_path, reinterpret_cast<const std::uint8_t*>(text.data()),
                       text.size(), Error::Kind::WriteOutput);
  }

  // An undriven /RES is pulled up, as FakeFtdiChip shows it to the target.
  bool ResetReleased() const {
    const unsigned reset = 1U << record.wiring.reset;
    return (record.outputs & reset) == 0 || (record.levels & reset) != 0;
  }

  const char* ModeName() const {
    switch (record.mode) {
      case FtdiBitMode::kSyncBitbang:
        return "bitbang";
      case FtdiBitMode::kMpsse:
        return "mpsse";
      case FtdiBitMode::kReset:
        break;
    }
    return "reset";
  }

  void Open(const FakeDevice& device) {
    if (port == nullptr) {
      port = std::make_unique<FakeChipPort>(kSettingsVariable);
      target = std::make_unique<FakePortTarget>(*port);
    }
    record.type = device.chip_type;
    record.towards_host = device.chip_type == FtdiChipType::kFt232R   ? 256
                          : device.chip_type == FtdiChipType::kFt232H ? 1024
                                                                      : 4096;
    chip = std::make_unique<FakeFtdiChip>(record, target.get(), nullptr);
    driver_queue.clear();
  }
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

// FT_IO_ERROR for a chip that went away; otherwise FT_OK, the call having
// returned short where the chip failed.
FtStatus StatusOf(const std::optional<Error>& error) {
  return error && error->error_number == ENODEV ? kFtIoError : kFtOk;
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
  const std::lock_guard lock(TheFake().mutex);
  *count = static_cast<DWORD>(TheFake().settings.devices.size());
  return kFtOk;
}

__declspec(dllexport) FtStatus WINAPI FT_GetDeviceInfoDetail(DWORD index, DWORD* flags,
                                                             DWORD* type, DWORD* id,
                                                             DWORD* location, void* serial,
                                                             void* description, FtHandle* handle) {
  const std::lock_guard lock(TheFake().mutex);
  const std::vector<FakeDevice>& devices = TheFake().settings.devices;
  if (index >= devices.size()) {
    return kFtDeviceNotFound;
  }
  const FakeDevice& device = devices[index];
  *flags = (device.open || device.held ? kFlagOpened : 0) |
           (device.chip_type != FtdiChipType::kFt232R ? kFlagHighSpeed : 0);
  *type = device.type;
  *id = device.id;
  *location = device.held ? 0 : kFirstLocation + index;
  CopyString(device.held ? "" : device.serial, serial, 16);
  CopyString(device.held ? "" : device.description, description, 64);
  *handle = nullptr;
  return kFtOk;
}

__declspec(dllexport) FtStatus WINAPI FT_OpenEx(void* what, DWORD how, FtHandle* handle) {
  Fake& the_fake = TheFake();
  const std::lock_guard lock(the_fake.mutex);
  std::vector<FakeDevice>& devices = the_fake.settings.devices;
  for (std::size_t index = 0; index < devices.size(); ++index) {
    FakeDevice& device = devices[index];
    const bool wanted = how == kOpenBySerialNumber
                            ? device.serial == static_cast<const char*>(what)
                            : how == kOpenByLocation &&
                                  reinterpret_cast<std::uintptr_t>(what) == kFirstLocation + index;
    if (wanted) {
      if (device.held || device.refused || device.open || the_fake.chip != nullptr) {
        return kFtDeviceNotOpened;
      }
      device.open = true;
      the_fake.Open(device);
      *handle = reinterpret_cast<FtHandle>(index + 1);
      return kFtOk;
    }
  }
  return kFtDeviceNotFound;
}

__declspec(dllexport) FtStatus WINAPI FT_Close(FtHandle handle) {
  const std::lock_guard lock(TheFake().mutex);
  FakeDevice* const device = DeviceOf(handle);
  if (device == nullptr) {
    return kFtInvalidHandle;
  }
  device->open = false;
  TheFake().chip.reset();
  return kFtOk;
}

__declspec(dllexport) FtStatus WINAPI FT_SetBitMode(FtHandle handle, UCHAR mask, UCHAR mode) {
  Fake& the_fake = TheFake();
  const std::lock_guard lock(the_fake.mutex);
  if (DeviceOf(handle) == nullptr) {
    return kFtInvalidHandle;
  }
  if (mode != 0x00 && mode != 0x02 && mode != 0x04) {
    return kFtInvalidParameter;
  }
  if (!the_fake.Answers()) {
    return kFtIoError;
  }
  const bool mpsse = mode == 0x02;
  the_fake.record.wiring = the_fake.settings.wiring.value_or(mpsse ? kMpsseWiring : kBitbangWiring);
  return StatusOf(the_fake.chip->SetBitMode(mask, mode == 0x04 ? FtdiBitMode::kSyncBitbang
                                                  : mpsse      ? FtdiBitMode::kMpsse
                                                               : FtdiBitMode::kReset));
}

__declspec(dllexport) FtStatus WINAPI FT_SetBaudRate(FtHandle handle, ULONG baud) {
  const std::lock_guard lock(TheFake().mutex);
  if (DeviceOf(handle) == nullptr) {
    return kFtInvalidHandle;
  }
  if (!TheFake().Answers()) {
    return kFtIoError;
  }
  return StatusOf(TheFake().chip->SetBaudRate(baud));
}

__declspec(dllexport) FtStatus WINAPI FT_SetLatencyTimer(FtHandle handle, UCHAR milliseconds) {
  const std::lock_guard lock(TheFake().mutex);
  if (DeviceOf(handle) == nullptr) {
    return kFtInvalidHandle;
  }
  if (!TheFake().Answers()) {
    return kFtIoError;
  }
  return StatusOf(TheFake().chip->SetLatencyTimer(milliseconds));
}

// How long a read or write waits for the other thread.
__declspec(dllexport) FtStatus WINAPI FT_SetTimeouts(FtHandle handle, ULONG read_ms, ULONG write_ms) {
  Fake& the_fake = TheFake();
  const std::lock_guard lock(the_fake.mutex);
  if (DeviceOf(handle) == nullptr) {
    return kFtInvalidHandle;
  }
  const bool waits = the_fake.settings.waits;
  the_fake.read_timeout = std::chrono::milliseconds(waits ? read_ms : 0);
  the_fake.write_timeout = std::chrono::milliseconds(waits ? write_ms : 0);
  return kFtOk;
}

// Both directions at once, as the cable asks.
__declspec(dllexport) FtStatus WINAPI FT_Purge(FtHandle handle, ULONG mask) {
  Fake& the_fake = TheFake();
  const std::lock_guard lock(the_fake.mutex);
  if (DeviceOf(handle) == nullptr) {
    return kFtInvalidHandle;
  }
  if ((mask & kPurgeRx) == 0) {
    return kFtInvalidParameter;
  }
  if (!the_fake.Answers()) {
    return kFtIoError;
  }
  the_fake.driver_queue.clear();
  return StatusOf(the_fake.chip->Purge());
}

// Returns once the chip has played it all, the driver reading the chip
// meanwhile; while the driver's queue is full, the chip waits for FT_Read,
// and a chip that waits for longer than the write timeout has taken
// nothing more (written short).
__declspec(dllexport) FtStatus WINAPI FT_Write(FtHandle handle, void* bytes, DWORD count,
                                               DWORD* written) {
  *written = 0;
  Fake& the_fake = TheFake();
  std::unique_lock lock(the_fake.mutex);
  if (DeviceOf(handle) == nullptr) {
    return kFtInvalidHandle;
  }
  if (!the_fake.Answers()) {
    return kFtIoError;
  }
  FakeFtdiChip& chip = *the_fake.chip;
  if (const std::optional<Error> error = chip.SubmitWrite({static_cast<const std::uint8_t*>(bytes), count})) {
    return StatusOf(error);
  }
  for (;;) {
    chip.Deliver(the_fake.driver_queue, kDriverQueueBytes);
    the_fake.moved.notify_all();
    if (!chip.Playing() || the_fake.gone ||
        the_fake.moved.wait_for(lock, the_fake.write_timeout) == std::cv_status::timeout) {
      break;
    }
  }
  if (the_fake.gone) {
    chip.CancelTransfers();
    return kFtIoError;
  }
  if (!chip.FinishWrite()) {
    *written = count;
  }
  return kFtOk;
}

// What the driver holds, and what the chip sends meanwhile, until `count`
// or the read timeout: returns short when it runs out.
__declspec(dllexport) FtStatus WINAPI FT_Read(FtHandle handle, void* bytes, DWORD count,
                                              DWORD* read) {
  *read = 0;
  Fake& the_fake = TheFake();
  std::unique_lock lock(the_fake.mutex);
  if (DeviceOf(handle) == nullptr) {
    return kFtInvalidHandle;
  }
  if (!the_fake.Answers()) {
    return kFtIoError;
  }
  auto* const to = static_cast<std::uint8_t*>(bytes);
  std::deque<std::uint8_t>& queue = the_fake.driver_queue;
  for (;;) {
    the_fake.chip->Deliver(queue, kDriverQueueBytes);
    const auto taken = static_cast<DWORD>(std::min<std::size_t>(queue.size(), count - *read));
    std::copy_n(queue.begin(), taken, to + *read);
    queue.erase(queue.begin(), queue.begin() + taken);
    *read += taken;
    the_fake.moved.notify_all();
    // What it took made room for more of what the chip holds.
    if (taken > 0 && *read < count) {
      continue;
    }
    if (*read == count || the_fake.gone ||
        the_fake.moved.wait_for(lock, the_fake.read_timeout) == std::cv_status::timeout) {
      break;
    }
  }
  return the_fake.gone ? kFtIoError : kFtOk;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) {
    fake.reset();
  }
  return TRUE;
}

}  // extern "C"
