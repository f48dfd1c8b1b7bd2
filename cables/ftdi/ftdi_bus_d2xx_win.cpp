// The FTDI bus on Windows: FTDI's own driver for its chips, the D2XX
// interface of ftd2xx.dll (ftd2xx_dll.h), loaded at each listing and
// opening; nothing of it is linked. Its failures come with the lead and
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
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cables/ftdi/ftd2xx_dll.h"
#include "cables/ftdi/ftdi_bus.h"
#include "cables/ftdi/ftdi_choice.h"

namespace {

// As long as libftdi waits for a transfer: a chip that stops answering
// ends the command rather than hanging it (the driver's own default is to
// wait for ever).
constexpr ULONG kTimeoutMilliseconds = 5000;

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
                       std::string(function) + " answered " + D2xxStatusName(status));
}

Error ListingFailure(const char* function, FtStatus status) {
  Error error = Failure(kD2xxDll, function, status);
  error.lead = "Can't list the FTDI devices through " + std::string(kD2xxDll);
  return error;
}

// The driver reads the chip and takes writes at once, each on a thread of
// the program's: a read in flight runs on a thread of its own while
// FT_Write plays the bytes whose samples it collects.
class D2xxChip final : public FtdiChip {
 public:
  D2xxChip(std::shared_ptr<const D2xx> d2xx, FtHandle handle, std::string name)
      : d2xx_(std::move(d2xx)), handle_(handle), name_(std::move(name)) {}
  D2xxChip(const D2xxChip&) = delete;
  D2xxChip& operator=(const D2xxChip&) = delete;
  ~D2xxChip() override {
    CancelTransfers();
    d2xx_->close(handle_);
  }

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

  // FT_Write returns once the chip has the bytes: the write has ended
  // when it is submitted.
  std::optional<Error> SubmitWrite(std::span<const std::uint8_t> bytes) override {
    written_.push_back(WriteAll(bytes));
    return std::nullopt;
  }
  std::optional<Error> SubmitRead(std::span<std::uint8_t> bytes) override {
    if (reader_.joinable()) {
      return DeviceFailure(name_, EBUSY, "a read is already in flight");
    }
    try {
      reader_ = std::thread([this, bytes] { read_ = ReadAll(bytes); });
    } catch (const std::system_error& error) {
      return DeviceFailure(name_, EAGAIN, std::string("no thread to read with: ") + error.what());
    }
    return std::nullopt;
  }
  std::optional<Error> FinishWrite() override {
    if (written_.empty()) {
      return DeviceFailure(name_, EINVAL, "no write in flight");
    }
    std::optional<Error> result = std::move(written_.front());
    written_.pop_front();
    return result;
  }
  std::optional<Error> FinishRead() override {
    if (!reader_.joinable()) {
      return DeviceFailure(name_, EINVAL, "no read in flight");
    }
    reader_.join();
    return std::exchange(read_, std::nullopt);
  }
  // A read in flight ends by the driver's timeout at the latest: it is
  // waited for, not cut off.
  void CancelTransfers() override {
    if (reader_.joinable()) {
      reader_.join();
    }
    read_.reset();
    written_.clear();
  }

 private:
  // The driver may take less than the whole at a time; what it takes
  // nothing of within the timeout fails.
  std::optional<Error> WriteAll(std::span<const std::uint8_t> bytes) {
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
  std::optional<Error> ReadAll(std::span<std::uint8_t> bytes) {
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
  std::deque<std::optional<Error>> written_;  // of the writes not finished yet
  std::thread reader_;
  std::optional<Error> read_;  // the reader's, once joined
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
    // A device open in another program has no location to tell.
    if (device.location != 0) {
      char location[16];
      std::snprintf(location, sizeof location, "%lX", static_cast<unsigned long>(device.location));
      info.bus_address = location;
    }
    if (device.held) {
      info.obstacle = DeviceFailure({}, EBUSY, "ftd2xx.dll lists it as open in another program");
    }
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
  // serial number, or where it has none or shares it by its place on the
  // bus.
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
    const bool serial_shared = std::ranges::count_if(devices, [&found](const D2xxDevice& device) {
                                 return device.driver_serial == found->driver_serial;
                               }) > 1;
    FtHandle handle = nullptr;
    const FtStatus status =
        found->driver_serial.empty() || serial_shared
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
