// The FTDI bus on Windows: FTDI's own driver for its chips, the D2XX
// interface of ftd2xx.dll, loaded at each listing and opening from beside
// the program or from the PATH (the driver puts it in Windows' system
// folder); nothing of it is linked. Its failures come with the lead and
// hint of a Windows user's remedies and the errno that says most about
// them: ENODEV for a device that is gone, EBUSY for one that another
// program holds, EIO otherwise.
//
// A chip with several ports (FT2232H) is listed once, by its first port,
// under the serial number written on it, as libftdi lists it; the driver
// itself lists each port with a letter after the serial number and the
// description.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cables/ftdi_bus.h"
#include "cables/ftdi_choice.h"
#include "cables/windows_dll.h"

namespace {

constexpr const char* kD2xxDll = "ftd2xx.dll";

// The DLL's types, values and exports, declared as FTDI's D2XX Programmer's
// Guide documents them; x64 has one calling convention, so WINAPI only
// names it.
using FtHandle = void*;
using FtStatus = ULONG;

constexpr FtStatus kFtOk = 0;
constexpr FtStatus kFtInvalidHandle = 1;
constexpr FtStatus kFtDeviceNotFound = 2;
constexpr FtStatus kFtDeviceNotOpened = 3;
constexpr FtStatus kFtIoError = 4;
// Every FT_STATUS, from FT_OK on.
constexpr const char* kStatusNames[] = {
    "FT_OK",
    "FT_INVALID_HANDLE",
    "FT_DEVICE_NOT_FOUND",
    "FT_DEVICE_NOT_OPENED",
    "FT_IO_ERROR",
    "FT_INSUFFICIENT_RESOURCES",
    "FT_INVALID_PARAMETER",
    "FT_INVALID_BAUD_RATE",
    "FT_DEVICE_NOT_OPENED_FOR_ERASE",
    "FT_DEVICE_NOT_OPENED_FOR_WRITE",
    "FT_FAILED_TO_WRITE_DEVICE",
    "FT_EEPROM_READ_FAILED",
    "FT_EEPROM_WRITE_FAILED",
    "FT_EEPROM_ERASE_FAILED",
    "FT_EEPROM_NOT_PRESENT",
    "FT_EEPROM_NOT_PROGRAMMED",
    "FT_INVALID_ARGS",
    "FT_NOT_SUPPORTED",
    "FT_OTHER_ERROR",
    "FT_DEVICE_LIST_NOT_READY",
};

// FT_DEVICE, the chip type in the device list.
constexpr DWORD kDevice2232C = 4;
constexpr DWORD kDevice232R = 5;
constexpr DWORD kDevice2232H = 6;
constexpr DWORD kDevice4232H = 7;
constexpr DWORD kDevice232H = 8;

constexpr DWORD kFlagOpened = 1;
constexpr DWORD kOpenBySerialNumber = 1;
constexpr DWORD kOpenByLocation = 4;
constexpr ULONG kPurgeRx = 1;
constexpr ULONG kPurgeTx = 2;
// FT_SetBitMode's modes.
constexpr UCHAR kModeReset = 0x00;
constexpr UCHAR kModeMpsse = 0x02;
constexpr UCHAR kModeSyncBitbang = 0x04;
// The buffers FT_GetDeviceInfoDetail fills.
constexpr std::size_t kSerialSize = 16;
constexpr std::size_t kDescriptionSize = 64;
// As long as libftdi waits for a transfer: a chip that stops answering
// ends the command rather than hanging it (the driver's own default is to
// wait for ever).
constexpr ULONG kTimeoutMilliseconds = 5000;

using CreateDeviceInfoListFunction = FtStatus(WINAPI*)(DWORD* count);
using GetDeviceInfoDetailFunction = FtStatus(WINAPI*)(DWORD index, DWORD* flags, DWORD* type,
                                                      DWORD* id, DWORD* location, void* serial,
                                                      void* description, FtHandle* handle);
using OpenExFunction = FtStatus(WINAPI*)(void* what, DWORD how, FtHandle* handle);
using CloseFunction = FtStatus(WINAPI*)(FtHandle handle);
using SetBitModeFunction = FtStatus(WINAPI*)(FtHandle handle, UCHAR mask, UCHAR mode);
using SetBaudRateFunction = FtStatus(WINAPI*)(FtHandle handle, ULONG baud);
using SetLatencyTimerFunction = FtStatus(WINAPI*)(FtHandle handle, UCHAR milliseconds);
using SetTimeoutsFunction = FtStatus(WINAPI*)(FtHandle handle, ULONG read_ms, ULONG write_ms);
using PurgeFunction = FtStatus(WINAPI*)(FtHandle handle, ULONG mask);
using WriteFunction = FtStatus(WINAPI*)(FtHandle handle, void* bytes, DWORD count, DWORD* written);
using ReadFunction = FtStatus(WINAPI*)(FtHandle handle, void* bytes, DWORD count, DWORD* read);

std::string StatusName(FtStatus status) {
  return status < std::size(kStatusNames) ? kStatusNames[status]
                                          : "FT_STATUS " + std::to_string(status);
}

int ErrorNumberOf(FtStatus status) {
  switch (status) {
    case kFtInvalidHandle:
    case kFtDeviceNotFound:
    case kFtIoError:
      return ENODEV;
    case kFtDeviceNotOpened:
      return EBUSY;
    default:
      return EIO;
  }
}

std::string Hint(int error_number) {
  switch (error_number) {
    case ENODEV:
      return "Check that it is still plugged in (the Device Manager shows it as a USB Serial "
             "Converter), then run the command again.";
    case EBUSY:
      return "Another program holds it (a serial terminal on its COM port, another programmer): "
             "close that program, then run the command again.";
    default:
      return "Unplug the cable, plug it in again, then run the command again.";
  }
}

// A failure on `device` (its name for sentences), worded for the cable's
// opening; in use, the link words its own lead.
Error DeviceFailure(const std::string& device, int error_number, std::string reason) {
  Error error{Error::Kind::Cable, device, error_number, std::move(reason)};
  error.lead = "Can't open the FTDI device " + device;
  error.hint = Hint(error_number);
  return error;
}

Error Failure(const std::string& device, const char* function, FtStatus status) {
  return DeviceFailure(device, ErrorNumberOf(status),
                       std::string(function) + " answered " + StatusName(status));
}

Error ListingFailure(const char* function, FtStatus status) {
  Error error = Failure(kD2xxDll, function, status);
  error.lead = "Can't list the FTDI devices through " + std::string(kD2xxDll);
  return error;
}

Error DllFailure(Error error) {
  error.lead = "Can't load FTDI's driver DLL " + error.object;
  error.hint = "Install FTDI's D2XX driver (its CDM package, from FTDI's web site), which puts the "
               "64-bit " +
               error.object + " in Windows' system folder, or put that DLL beside the program, then "
                              "try again.";
  return error;
}

// The loaded DLL; freed once the bus and its last chip are done with it.
class D2xx {
 public:
  D2xx(const D2xx&) = delete;
  D2xx& operator=(const D2xx&) = delete;
  ~D2xx() { FreeLibrary(dll_); }

  static std::shared_ptr<const D2xx> Load(std::optional<Error>& error) {
    const HMODULE dll = LoadLibraryW(L"ftd2xx.dll");
    if (dll == nullptr) {
      error = DllFailure(DllNotLoaded(kD2xxDll, GetLastError()));
      return nullptr;
    }
    std::shared_ptr<D2xx> d2xx(new D2xx(dll));
    if (const char* missing = d2xx->MissingExport()) {
      error = DllFailure(Error{Error::Kind::Cable, kD2xxDll, 0, std::string("it lacks ") + missing});
      return nullptr;
    }
    return d2xx;
  }

  CreateDeviceInfoListFunction create_device_info_list;
  GetDeviceInfoDetailFunction get_device_info_detail;
  OpenExFunction open_ex;
  CloseFunction close;
  SetBitModeFunction set_bit_mode;
  SetBaudRateFunction set_baud_rate;
  SetLatencyTimerFunction set_latency_timer;
  SetTimeoutsFunction set_timeouts;
  PurgeFunction purge;
  WriteFunction write;
  ReadFunction read;

 private:
  explicit D2xx(HMODULE dll)
      : create_device_info_list(
            DllExport<CreateDeviceInfoListFunction>(dll, "FT_CreateDeviceInfoList")),
        get_device_info_detail(
            DllExport<GetDeviceInfoDetailFunction>(dll, "FT_GetDeviceInfoDetail")),
        open_ex(DllExport<OpenExFunction>(dll, "FT_OpenEx")),
        close(DllExport<CloseFunction>(dll, "FT_Close")),
        set_bit_mode(DllExport<SetBitModeFunction>(dll, "FT_SetBitMode")),
        set_baud_rate(DllExport<SetBaudRateFunction>(dll, "FT_SetBaudRate")),
        set_latency_timer(DllExport<SetLatencyTimerFunction>(dll, "FT_SetLatencyTimer")),
        set_timeouts(DllExport<SetTimeoutsFunction>(dll, "FT_SetTimeouts")),
        purge(DllExport<PurgeFunction>(dll, "FT_Purge")),
        write(DllExport<WriteFunction>(dll, "FT_Write")),
        read(DllExport<ReadFunction>(dll, "FT_Read")),
        dll_(dll) {}

  const char* MissingExport() const {
    const std::pair<bool, const char*> exports[] = {
        {create_device_info_list != nullptr, "FT_CreateDeviceInfoList"},
        {get_device_info_detail != nullptr, "FT_GetDeviceInfoDetail"},
        {open_ex != nullptr, "FT_OpenEx"},
        {close != nullptr, "FT_Close"},
        {set_bit_mode != nullptr, "FT_SetBitMode"},
        {set_baud_rate != nullptr, "FT_SetBaudRate"},
        {set_latency_timer != nullptr, "FT_SetLatencyTimer"},
        {set_timeouts != nullptr, "FT_SetTimeouts"},
        {purge != nullptr, "FT_Purge"},
        {write != nullptr, "FT_Write"},
        {read != nullptr, "FT_Read"},
    };
    for (const auto& [present, name] : exports) {
      if (!present) {
        return name;
      }
    }
    return nullptr;
  }

  HMODULE dll_;
};

class D2xxChip final : public FtdiChip {
 public:
  D2xxChip(std::shared_ptr<const D2xx> d2xx, FtHandle handle, std::string name)
      : d2xx_(std::move(d2xx)), handle_(handle), name_(std::move(name)) {}
  D2xxChip(const D2xxChip&) = delete;
  D2xxChip& operator=(const D2xxChip&) = delete;
  ~D2xxChip() override { d2xx_->close(handle_); }

  std::optional<Error> SetBitMode(std::uint8_t outputs, FtdiBitMode mode) override {
    return Check("FT_SetBitMode", d2xx_->set_bit_mode(handle_, outputs, ModeOf(mode)));
  }

  std::optional<Error> SetBaudRate(std::uint32_t baud) override {
    return Check("FT_SetBaudRate", d2xx_->set_baud_rate(handle_, baud));
  }

  std::optional<Error> SetLatencyTimer(std::uint8_t milliseconds) override {
    return Check("FT_SetLatencyTimer", d2xx_->set_latency_timer(handle_, milliseconds));
  }

  std::optional<Error> Purge() override {
    return Check("FT_Purge", d2xx_->purge(handle_, kPurgeRx | kPurgeTx));
  }

  // The driver may take less than the whole at a time; what it takes
  // nothing of within the timeout fails.
  std::optional<Error> Write(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD written = 0;
      // FT_Write's buffer is not const, but the driver only reads it.
      void* const from = const_cast<std::uint8_t*>(bytes.data() + done);
      const FtStatus status =
          d2xx_->write(handle_, from, static_cast<DWORD>(bytes.size() - done), &written);
      if (status != kFtOk) {
        return Failure(name_, "FT_Write", status);
      }
      if (written == 0) {
        return Short("took", done, bytes.size());
      }
      done += written;
    }
    return std::nullopt;
  }

  // FT_Read returns what came within the timeout.
  std::optional<Error> Read(std::span<std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD read = 0;
      const FtStatus status =
          d2xx_->read(handle_, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read);
      if (status != kFtOk) {
        return Failure(name_, "FT_Read", status);
      }
      if (read == 0) {
        return Short("sent", done, bytes.size());
      }
      done += read;
    }
    return std::nullopt;
  }

 private:
  static UCHAR ModeOf(FtdiBitMode mode) {
    switch (mode) {
      case FtdiBitMode::kSyncBitbang:
        return kModeSyncBitbang;
      case FtdiBitMode::kMpsse:
        return kModeMpsse;
      case FtdiBitMode::kReset:
        break;
    }
    return kModeReset;
  }

  std::optional<Error> Check(const char* function, FtStatus status) const {
    if (status != kFtOk) {
      return Failure(name_, function, status);
    }
    return std::nullopt;
  }

  Error Short(const char* verb, std::size_t done, std::size_t wanted) const {
    return DeviceFailure(name_, EIO,
                         std::string("the chip ") + verb + " " + std::to_string(done) + " of " +
                             std::to_string(wanted) + " bytes in " +
                             std::to_string(kTimeoutMilliseconds / 1000) + " s");
  }

  std::shared_ptr<const D2xx> d2xx_;
  FtHandle handle_;
  std::string name_;
};

// A device as the bus shows it, and how the driver opens it. The driver
// tells nothing of a device open in another program but that it is open.
struct D2xxDevice {
  FtdiDeviceInfo info;
  std::string driver_serial;
  DWORD location = 0;
  bool held = false;
};

FtdiChipType ChipTypeOf(DWORD type) {
  switch (type) {
    case kDevice232R:
      return FtdiChipType::kFt232R;
    case kDevice232H:
      return FtdiChipType::kFt232H;
    case kDevice2232H:
      return FtdiChipType::kFt2232H;
    default:
      return FtdiChipType::kOther;
  }
}

bool HasSeveralPorts(DWORD type) {
  return type == kDevice2232C || type == kDevice2232H || type == kDevice4232H;
}

// The driver's entry of one port of a chip with several: the chip's serial
// number and description without the port's letter; false for the ports
// after the first.
bool TakeFirstPort(FtdiDeviceInfo& info) {
  const std::string& named = info.serial.empty() ? info.description : info.serial;
  if (named.empty()) {
    return true;
  }
  if (named.back() != 'A') {
    return false;
  }
  if (!info.serial.empty()) {
    info.serial.pop_back();
  }
  if (info.description.ends_with(" A")) {
    info.description.resize(info.description.size() - 2);
  }
  return true;
}

std::vector<D2xxDevice> Devices(const D2xx& d2xx, std::optional<Error>& error) {
  DWORD count = 0;
  if (const FtStatus status = d2xx.create_device_info_list(&count); status != kFtOk) {
    error = ListingFailure("FT_CreateDeviceInfoList", status);
    return {};
  }
  std::vector<D2xxDevice> devices;
  for (DWORD index = 0; index < count; ++index) {
    DWORD flags = 0;
    DWORD type = 0;
    DWORD id = 0;
    D2xxDevice device;
    char serial[kSerialSize] = {};
    char description[kDescriptionSize] = {};
    FtHandle handle = nullptr;
    if (const FtStatus status = d2xx.get_device_info_detail(index, &flags, &type, &id,
                                                            &device.location, serial, description,
                                                            &handle);
        status != kFtOk) {
      error = ListingFailure("FT_GetDeviceInfoDetail", status);
      return {};
    }
    device.held = (flags & kFlagOpened) != 0;
    FtdiDeviceInfo& info = device.info;
    info.type = ChipTypeOf(type);
    info.vendor = static_cast<std::uint16_t>(id >> 16);
    info.product = static_cast<std::uint16_t>(id & 0xFFFF);
    info.serial.assign(serial, strnlen(serial, kSerialSize));
    info.description.assign(description, strnlen(description, kDescriptionSize));
    device.driver_serial = info.serial;
    if (HasSeveralPorts(type) && !TakeFirstPort(info)) {
      continue;
    }
    for (const D2xxDevice& before : devices) {
      if (before.info.vendor == info.vendor && before.info.product == info.product) {
        ++info.index;
      }
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

class D2xxBus final : public FtdiBus {
 public:
  FtdiListing List() override {
    FtdiListing listing;
    const std::shared_ptr<const D2xx> d2xx = D2xx::Load(listing.error);
    if (d2xx != nullptr) {
      for (D2xxDevice& device : Devices(*d2xx, listing.error)) {
        listing.devices.push_back(std::move(device.info));
      }
    }
    return listing;
  }

  // Found again in a new list, as the driver wants, and opened by its
  // serial number, or where it has none by its place on the bus.
  Opening<FtdiChip> Open(const FtdiDeviceInfo& wanted) override {
    std::optional<Error> error;
    std::shared_ptr<const D2xx> d2xx = D2xx::Load(error);
    if (d2xx == nullptr) {
      return {nullptr, std::move(error)};
    }
    const std::string name = FtdiDeviceName(wanted);
    std::vector<D2xxDevice> devices = Devices(*d2xx, error);
    if (error) {
      return {nullptr, std::move(error)};
    }
    const auto found = std::ranges::find_if(
        devices, [&wanted](const D2xxDevice& device) { return device.info == wanted; });
    if (found == devices.end()) {
      return {nullptr, DeviceFailure(name, ENODEV, "ftd2xx.dll no longer lists it")};
    }
    if (found->held) {
      return {nullptr, DeviceFailure(name, EBUSY, "ftd2xx.dll lists it as open in another program")};
    }
    FtHandle handle = nullptr;
    const FtStatus status =
        found->driver_serial.empty()
            ? d2xx->open_ex(reinterpret_cast<void*>(static_cast<std::uintptr_t>(found->location)),
                            kOpenByLocation, &handle)
            : d2xx->open_ex(found->driver_serial.data(), kOpenBySerialNumber, &handle);
    if (status != kFtOk) {
      return {nullptr, Failure(name, "FT_OpenEx", status)};
    }
    auto chip = std::make_unique<D2xxChip>(d2xx, handle, name);
    if (const FtStatus timeouts = d2xx->set_timeouts(handle, kTimeoutMilliseconds,
                                                     kTimeoutMilliseconds);
        timeouts != kFtOk) {
      return {nullptr, Failure(name, "FT_SetTimeouts", timeouts)};
    }
    return {std::move(chip), std::nullopt};
  }
};

}  // namespace

std::unique_ptr<FtdiBus> OpenFtdiBus() { return std::make_unique<D2xxBus>(); }
