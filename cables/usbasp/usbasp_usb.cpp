#include "cables/usbasp/usbasp_usb.h"

#include <array>
#include <cerrno>

namespace {

constexpr int kInterface = 0;

}  // namespace

// libusb's calls and its context, ended when the last user goes.
struct UsbaspSession {
  const LibusbCalls* calls;
  LibusbContext* context;

  UsbaspSession(const LibusbCalls* table, LibusbContext* opened) : calls(table), context(opened) {}
  UsbaspSession(const UsbaspSession&) = delete;
  UsbaspSession& operator=(const UsbaspSession&) = delete;
  ~UsbaspSession() { calls->exit(context); }
};

Error LibusbFailure(const char* call, int code) {
  return {Error::Kind::Cable, {}, ErrnoOfLibusb(code),
          std::string(call) + " answered " + LibusbErrorName(code)};
}

UsbaspDevice::UsbaspDevice(std::shared_ptr<UsbaspSession> session, LibusbDeviceHandle* handle)
    : session_(std::move(session)), handle_(handle) {}

UsbaspDevice::~UsbaspDevice() {
  session_->calls->release_interface(handle_, kInterface);
  session_->calls->close(handle_);
}

int UsbaspDevice::In(UsbaspRequest request, std::uint16_t value, std::uint16_t index,
                     std::span<std::uint8_t> data, unsigned timeout_ms) {
  return session_->calls->control_transfer(handle_, kVendorIn, static_cast<std::uint8_t>(request), value,
                                           index, data.data(), static_cast<std::uint16_t>(data.size()),
                                           timeout_ms);
}

int UsbaspDevice::Out(UsbaspRequest request, std::uint16_t value, std::uint16_t index,
                      std::span<const std::uint8_t> data, unsigned timeout_ms) {
  // libusb takes one buffer for both directions; it only reads this one.
  auto* bytes = const_cast<std::uint8_t*>(data.data());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  return session_->calls->control_transfer(handle_, kVendorOut, static_cast<std::uint8_t>(request), value,
                                           index, bytes, static_cast<std::uint16_t>(data.size()), timeout_ms);
}

Opening<UsbaspBus> UsbaspBus::Open() {
  std::optional<Error> error;
  const LibusbCalls* calls = InstalledLibusbCalls(error);
  if (calls == nullptr) {
    return {nullptr, std::move(error)};
  }
  LibusbContext* context = nullptr;
  if (const int code = calls->init(&context); code != kLibusbSuccess) {
    return {nullptr, LibusbFailure("libusb_init", code)};
  }
  return {std::unique_ptr<UsbaspBus>(new UsbaspBus(std::make_shared<UsbaspSession>(calls, context))),
          std::nullopt};
}

namespace {

// The string descriptor at `index` in ASCII, or empty.
std::string StringOf(const LibusbCalls& calls, LibusbDeviceHandle* handle, std::uint8_t index) {
  if (index == 0) {
    return {};
  }
  std::array<unsigned char, 128> text{};
  const int length = calls.get_string_descriptor_ascii(handle, index, text.data(), static_cast<int>(text.size()));
  return length > 0 ? std::string(text.begin(), text.begin() + length) : std::string();
}

// The devices of the list, one at a time, with their descriptor.
template <typename Each>
std::optional<Error> ForEachUsbasp(const UsbaspSession& session, Each each) {
  const LibusbCalls& calls = *session.calls;
  LibusbDevice** list = nullptr;
  const std::ptrdiff_t count = calls.get_device_list(session.context, &list);
  if (count < 0) {
    return LibusbFailure("libusb_get_device_list", static_cast<int>(count));
  }
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    LibusbDeviceDescriptor descriptor{};
    if (calls.get_device_descriptor(list[i], &descriptor) != kLibusbSuccess ||
        descriptor.idVendor != kUsbaspVendor || descriptor.idProduct != kUsbaspProduct) {
      continue;
    }
    if (each(list[i], descriptor)) {
      break;
    }
  }
  calls.free_device_list(list, 1);
  return std::nullopt;
}

}  // namespace

UsbaspListing UsbaspBus::List() {
  UsbaspListing listing;
  const LibusbCalls& calls = *session_->calls;
  listing.error = ForEachUsbasp(*session_, [&](LibusbDevice* device, const LibusbDeviceDescriptor& descriptor) {
    UsbaspInfo info;
    info.bus = calls.get_bus_number(device);
    info.address = calls.get_device_address(device);
    info.bcd_device = descriptor.bcdDevice;
    LibusbDeviceHandle* handle = nullptr;
    if (const int code = calls.open(device, &handle); code != kLibusbSuccess) {
      info.unreadable = LibusbFailure("libusb_open", code);
      listing.devices.push_back(std::move(info));
      return false;
    }
    const bool usbasp = StringOf(calls, handle, descriptor.iProduct) == kUsbaspProductName;
    info.serial = StringOf(calls, handle, descriptor.iSerialNumber);
    calls.close(handle);
    if (usbasp) {
      listing.devices.push_back(std::move(info));
    }
    return false;
  });
  return listing;
}

Opening<UsbaspDevice> UsbaspBus::Open(const UsbaspInfo& wanted) {
  const LibusbCalls& calls = *session_->calls;
  Opening<UsbaspDevice> opened{nullptr, Error{Error::Kind::Cable, {}, ENODEV, {}}};
  const std::optional<Error> listed =
      ForEachUsbasp(*session_, [&](LibusbDevice* device, const LibusbDeviceDescriptor&) {
        if (calls.get_bus_number(device) != wanted.bus || calls.get_device_address(device) != wanted.address) {
          return false;
        }
        LibusbDeviceHandle* handle = nullptr;
        if (const int code = calls.open(device, &handle); code != kLibusbSuccess) {
          opened.error = LibusbFailure("libusb_open", code);
          return true;
        }
        if (const int code = calls.claim_interface(handle, kInterface); code != kLibusbSuccess) {
          calls.close(handle);
          opened.error = LibusbFailure("libusb_claim_interface", code);
          return true;
        }
        opened = {std::make_unique<UsbaspDevice>(session_, handle), std::nullopt};
        return true;
      });
  if (listed) {
    return {nullptr, listed};
  }
  return opened;
}
