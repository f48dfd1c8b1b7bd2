#include <ftdi.h>
#include <libusb.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "cables/ftdi_bus.h"

namespace {

constexpr int kFtdiVendor = 0x0403;
constexpr std::size_t kStringBytes = 128;
// A read that gets no sample for this long has lost the chip.
constexpr auto kReadGiveUp = std::chrono::seconds(5);

// The chip type from the device's release number, as FTDI numbers them.
FtdiChipType TypeOf(std::uint16_t release) {
  switch (release) {
    case 0x0600:
      return FtdiChipType::kFt232R;
    case 0x0700:
      return FtdiChipType::kFt2232H;
    case 0x0900:
      return FtdiChipType::kFt232H;
    default:
      return FtdiChipType::kOther;
  }
}

int ErrnoOfLibusb(int code) {
  switch (code) {
    case LIBUSB_ERROR_ACCESS:
      return EACCES;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
      return ENODEV;
    case LIBUSB_ERROR_BUSY:
      return EBUSY;
    default:
      return EIO;
  }
}

Error Failure(int error_number, std::string reason = {}) {
  return {Error::Kind::Cable, {}, error_number, std::move(reason)};
}

// "001/007", as lsusb and /dev/bus/usb name the device.
std::string BusAddress(libusb_device* device) {
  char address[16];
  std::snprintf(address, sizeof address, "%03u/%03u", unsigned{libusb_get_bus_number(device)},
                unsigned{libusb_get_device_address(device)});
  return address;
}

// What would stop the cable from opening the device: no right to it, or
// its interface claimed by another program. The kernel's ftdi_sio driver
// is none, as the opening detaches it; where it is bound, nothing else can
// hold the interface.
std::optional<Error> Obstacle(libusb_device* device) {
  libusb_device_handle* handle = nullptr;
  if (const int code = libusb_open(device, &handle); code != 0) {
    return code == LIBUSB_ERROR_ACCESS ? std::optional(Failure(EACCES)) : std::nullopt;
  }
  std::optional<Error> obstacle;
  if (libusb_kernel_driver_active(handle, 0) != 1) {
    const int claimed = libusb_claim_interface(handle, 0);
    if (claimed == LIBUSB_ERROR_BUSY) {
      obstacle = Failure(EBUSY);
    } else if (claimed == 0) {
      libusb_release_interface(handle, 0);
    }
  }
  libusb_close(handle);
  return obstacle;
}

// libftdi's context and its list of devices, freed together.
class Context {
 public:
  Context() : context_(ftdi_new()) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context() {
    if (list_ != nullptr) {
      ftdi_list_free(&list_);
    }
    if (context_ != nullptr) {
      ftdi_free(context_);
    }
  }

  ftdi_context* get() const { return context_; }
  ftdi_context* release() { return std::exchange(context_, nullptr); }
  std::string ErrorText() const { return ftdi_get_error_string(context_); }

  // The devices of FTDI's own vendor and product ids, or an error.
  std::optional<Error> Find() {
    if (context_ == nullptr) {
      return Failure(ENOMEM, "libftdi could not start");
    }
    if (ftdi_usb_find_all(context_, &list_, 0, 0) < 0) {
      return Failure(0, ErrorText());
    }
    return std::nullopt;
  }
  ftdi_device_list* list() const { return list_; }

 private:
  ftdi_context* context_;
  ftdi_device_list* list_ = nullptr;
};

class LibftdiChip final : public FtdiChip {
 public:
  explicit LibftdiChip(ftdi_context* context) : context_(context) {}
  LibftdiChip(const LibftdiChip&) = delete;
  LibftdiChip& operator=(const LibftdiChip&) = delete;
  ~LibftdiChip() override {
    ftdi_usb_close(context_);
    ftdi_free(context_);
  }

  std::optional<Error> SetBitMode(std::uint8_t outputs, FtdiBitMode mode) override {
    const unsigned char code = mode == FtdiBitMode::kMpsse         ? BITMODE_MPSSE
                               : mode == FtdiBitMode::kSyncBitbang ? BITMODE_SYNCBB
                                                                   : BITMODE_RESET;
    return Checked(ftdi_set_bitmode(context_, outputs, code));
  }
  std::optional<Error> SetBaudRate(std::uint32_t baud) override {
    return Checked(ftdi_set_baudrate(context_, static_cast<int>(baud)));
  }
  std::optional<Error> SetLatencyTimer(std::uint8_t milliseconds) override {
    return Checked(ftdi_set_latency_timer(context_, milliseconds));
  }
  std::optional<Error> Purge() override { return Checked(ftdi_tcioflush(context_)); }

  std::optional<Error> Write(std::span<const std::uint8_t> bytes) override {
    const int written = ftdi_write_data(context_, bytes.data(), static_cast<int>(bytes.size()));
    if (written < 0) {
      return Failure(0, ftdi_get_error_string(context_));
    }
    if (static_cast<std::size_t>(written) != bytes.size()) {
      return Failure(EIO, "the chip took only part of the data");
    }
    return std::nullopt;
  }

  // libftdi hands what has come so far, often nothing: read on until the
  // buffer is full, or no byte has come for a while.
  std::optional<Error> Read(std::span<std::uint8_t> bytes) override {
    std::size_t got = 0;
    auto last_byte = std::chrono::steady_clock::now();
    while (got < bytes.size()) {
      const int read = ftdi_read_data(context_, bytes.data() + got, static_cast<int>(bytes.size() - got));
      if (read < 0) {
        return Failure(0, ftdi_get_error_string(context_));
      }
      const auto now = std::chrono::steady_clock::now();
      if (read > 0) {
        got += static_cast<std::size_t>(read);
        last_byte = now;
      } else if (now - last_byte > kReadGiveUp) {
        return Failure(ETIMEDOUT, "the chip sent nothing back");
      }
    }
    return std::nullopt;
  }

 private:
  std::optional<Error> Checked(int result) const {
    if (result < 0) {
      return Failure(0, ftdi_get_error_string(context_));
    }
    return std::nullopt;
  }

  ftdi_context* context_;
};

class LibftdiBus final : public FtdiBus {
 public:
  FtdiListing List() override {
    FtdiListing listing;
    Context context;
    if (std::optional<Error> error = context.Find()) {
      listing.error = std::move(error);
      return listing;
    }
    for (ftdi_device_list* entry = context.list(); entry != nullptr; entry = entry->next) {
      libusb_device_descriptor descriptor{};
      if (libusb_get_device_descriptor(entry->dev, &descriptor) != 0) {
        continue;
      }
      FtdiDeviceInfo device;
      device.type = descriptor.idVendor == kFtdiVendor ? TypeOf(descriptor.bcdDevice) : FtdiChipType::kOther;
      device.vendor = descriptor.idVendor;
      device.product = descriptor.idProduct;
      device.bus_address = BusAddress(entry->dev);
      device.obstacle = Obstacle(entry->dev);
      for (const FtdiDeviceInfo& earlier : listing.devices) {
        if (earlier.vendor == device.vendor && earlier.product == device.product) {
          ++device.index;
        }
      }
      // Without the right to open it, a device keeps its strings.
      std::array<char, kStringBytes> description{};
      std::array<char, kStringBytes> serial{};
      if (ftdi_usb_get_strings(context.get(), entry->dev, nullptr, 0, description.data(),
                               kStringBytes, serial.data(), kStringBytes) == 0) {
        device.description = description.data();
        device.serial = serial.data();
      }
      listing.devices.push_back(device);
    }
    return listing;
  }

  Opening<FtdiChip> Open(const FtdiDeviceInfo& device) override {
    Context context;
    if (std::optional<Error> error = context.Find()) {
      return {nullptr, std::move(error)};
    }
    // By its place on the bus, which stays while it is plugged in; the
    // index of a device may change as others come and go.
    unsigned index = 0;
    for (ftdi_device_list* entry = context.list(); entry != nullptr; entry = entry->next) {
      libusb_device_descriptor descriptor{};
      if (libusb_get_device_descriptor(entry->dev, &descriptor) != 0 ||
          descriptor.idVendor != device.vendor || descriptor.idProduct != device.product) {
        continue;
      }
      const bool here = device.bus_address.empty() ? index == device.index
                                                   : BusAddress(entry->dev) == device.bus_address;
      ++index;
      if (!here) {
        continue;
      }
      if (ftdi_set_interface(context.get(), INTERFACE_A) < 0) {
        return {nullptr, Failure(0, context.ErrorText())};
      }
      // libftdi detaches the kernel's ftdi_sio driver itself.
      if (const int result = ftdi_usb_open_dev(context.get(), entry->dev); result < 0) {
        return {nullptr, OpenFailure(result, entry->dev, context.ErrorText())};
      }
      return {std::make_unique<LibftdiChip>(context.release()), std::nullopt};
    }
    return {nullptr, Failure(ENODEV)};
  }

 private:
  // libftdi says what failed but not why: the reason of libusb's own open.
  static Error OpenFailure(int result, libusb_device* device, const std::string& text) {
    constexpr int kOpenFailed = -4;
    constexpr int kClaimFailed = -5;
    constexpr int kDetachFailed = -11;
    if (result == kClaimFailed || result == kDetachFailed) {
      return Failure(EBUSY);
    }
    if (result == kOpenFailed) {
      libusb_device_handle* handle = nullptr;
      const int code = libusb_open(device, &handle);
      if (code == 0) {
        libusb_close(handle);
        return Failure(0, text);
      }
      return Failure(ErrnoOfLibusb(code));
    }
    return Failure(0, text);
  }
};

}  // namespace

std::unique_ptr<FtdiBus> OpenFtdiBus() { return std::make_unique<LibftdiBus>(); }
