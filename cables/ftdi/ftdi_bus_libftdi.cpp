#include <ftdi.h>
#include <libusb.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>

#include "cables/ftdi/ftdi_bus.h"

namespace {

constexpr int kFtdiVendor = 0x0403;
constexpr std::size_t kStringBytes = 128;
// Transfers in flight that move nothing for this long have lost the chip.
constexpr auto kGiveUp = std::chrono::seconds(5);
// How often a wait for a transfer looks at the time.
constexpr long kPollMicroseconds = 100'000;
// What each libusb transfer under libftdi's moves: large, so that the chip
// seldom waits for the next; reads at most 16 KiB, libftdi's limit on Linux.
constexpr unsigned kChunkBytes = 16384;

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

// libftdi's text of its last failure, or where it set none, its code.
std::string ErrorText(ftdi_context* context, int code) {
  const char* text = context != nullptr ? ftdi_get_error_string(context) : nullptr;
  if (text != nullptr && *text != '\0') {
    return text;
  }
  return "libftdi answered " + std::to_string(code);
}

int ErrnoOfTransfer(int status) {
  switch (status) {
    case LIBUSB_TRANSFER_NO_DEVICE:
      return ENODEV;
    case LIBUSB_TRANSFER_TIMED_OUT:
      return ETIMEDOUT;
    default:
      return EIO;
  }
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
  std::string ErrorText(int code) const { return ::ErrorText(context_, code); }

  // The devices of FTDI's own vendor and product ids, or an error.
  std::optional<Error> Find() {
    if (context_ == nullptr) {
      return Failure(ENOMEM, "libftdi could not start");
    }
    if (const int result = ftdi_usb_find_all(context_, &list_, 0, 0); result < 0) {
      return Failure(0, ErrorText(result));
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
    CancelTransfers();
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

  // libftdi only reads a buffer it writes.
  std::optional<Error> SubmitWrite(std::span<const std::uint8_t> bytes) override {
    ftdi_transfer_control* write = ftdi_write_data_submit(
        context_, const_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    if (write == nullptr) {
      return Failure(EIO, "libusb did not take the write");
    }
    writes_.push_back(write);
    return std::nullopt;
  }
  std::optional<Error> SubmitRead(std::span<std::uint8_t> bytes) override {
    if (read_ != nullptr) {
      return Failure(EBUSY, "a read is already in flight");
    }
    read_ = ftdi_read_data_submit(context_, bytes.data(), static_cast<int>(bytes.size()));
    if (read_ == nullptr) {
      return Failure(EIO, "libusb did not take the read");
    }
    return std::nullopt;
  }
  std::optional<Error> FinishWrite() override {
    if (writes_.empty()) {
      return Failure(EINVAL, "no write in flight");
    }
    ftdi_transfer_control* write = writes_.front();
    writes_.pop_front();
    return Finish(write, "the chip took nothing");
  }
  std::optional<Error> FinishRead() override {
    if (read_ == nullptr) {
      return Failure(EINVAL, "no read in flight");
    }
    return Finish(std::exchange(read_, nullptr), "the chip sent nothing back");
  }
  void CancelTransfers() override {
    if (read_ != nullptr) {
      Cancel(std::exchange(read_, nullptr));
    }
    for (ftdi_transfer_control* write : writes_) {
      Cancel(write);
    }
    writes_.clear();
  }

 private:
  std::optional<Error> Checked(int result) const {
    if (result < 0) {
      return Failure(0, ErrorText(context_, result));
    }
    return std::nullopt;
  }

  // What every transfer in flight has moved: while it grows, the chip
  // lives, however long one write takes at a slow clock.
  int Moved(const ftdi_transfer_control* finishing) const {
    int moved = finishing->offset + (read_ != nullptr ? read_->offset : 0);
    for (const ftdi_transfer_control* write : writes_) {
      moved += write->offset;
    }
    return moved;
  }

  // Waits for `transfer` while libusb moves every one in flight, then frees it.
  std::optional<Error> Finish(ftdi_transfer_control* transfer, const char* silent) {
    int moved = Moved(transfer);
    auto last_move = std::chrono::steady_clock::now();
    while (transfer->completed == 0) {
      timeval poll{0, kPollMicroseconds};
      const int result = libusb_handle_events_timeout_completed(context_->usb_ctx, &poll, &transfer->completed);
      if (result < 0 && result != LIBUSB_ERROR_INTERRUPTED) {
        Cancel(transfer);
        return Failure(ErrnoOfLibusb(result), "libusb could not wait for the transfer");
      }
      const auto now = std::chrono::steady_clock::now();
      if (const int now_moved = Moved(transfer); now_moved != moved) {
        moved = now_moved;
        last_move = now;
      } else if (now - last_move > kGiveUp) {
        Cancel(transfer);
        return Failure(ETIMEDOUT, silent);
      }
    }
    // Whole is whole, even where its last libusb transfer timed out.
    const int status = transfer->transfer != nullptr ? transfer->transfer->status : LIBUSB_TRANSFER_COMPLETED;
    const int size = transfer->size;
    const int done = transfer->offset;
    ftdi_transfer_data_done(transfer);
    if (done == size) {
      return std::nullopt;
    }
    return Failure(ErrnoOfTransfer(status),
                   "the transfer ended after " + std::to_string(done) + " of " + std::to_string(size) + " bytes");
  }

  // Ends a transfer whatever it moved, and frees it.
  static void Cancel(ftdi_transfer_control* transfer) {
    timeval poll{0, kPollMicroseconds};
    ftdi_transfer_data_cancel(transfer, &poll);
  }

  ftdi_context* context_;
  std::deque<ftdi_transfer_control*> writes_;
  ftdi_transfer_control* read_ = nullptr;
};

int ChunkSizes(ftdi_context* context) {
  const int read = ftdi_read_data_set_chunksize(context, kChunkBytes);
  return read < 0 ? read : ftdi_write_data_set_chunksize(context, kChunkBytes);
}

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
      if (const int result = ftdi_set_interface(context.get(), INTERFACE_A); result < 0) {
        return {nullptr, Failure(0, context.ErrorText(result))};
      }
      // libftdi detaches the kernel's ftdi_sio driver itself.
      if (const int result = ftdi_usb_open_dev(context.get(), entry->dev); result < 0) {
        return {nullptr, OpenFailure(result, entry->dev, context.ErrorText(result))};
      }
      if (const int result = ChunkSizes(context.get()); result < 0) {
        ftdi_usb_close(context.get());
        return {nullptr, Failure(0, context.ErrorText(result))};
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
