#include <libusb.h>

#include <cstring>

#include "cables/usbasp/libusb_calls.h"

namespace {

static_assert(sizeof(LibusbDeviceDescriptor) == sizeof(libusb_device_descriptor));

libusb_context* Of(LibusbContext* context) { return reinterpret_cast<libusb_context*>(context); }
libusb_device* Of(LibusbDevice* device) { return reinterpret_cast<libusb_device*>(device); }
libusb_device_handle* Of(LibusbDeviceHandle* handle) {
  return reinterpret_cast<libusb_device_handle*>(handle);
}

const LibusbCalls kLinked{
    [](LibusbContext** context) { return libusb_init(reinterpret_cast<libusb_context**>(context)); },
    [](LibusbContext* context) { libusb_exit(Of(context)); },
    [](LibusbContext* context, LibusbDevice*** list) -> std::ptrdiff_t {
      return libusb_get_device_list(Of(context), reinterpret_cast<libusb_device***>(list));
    },
    [](LibusbDevice** list, int unref) {
      libusb_free_device_list(reinterpret_cast<libusb_device**>(list), unref);
    },
    [](LibusbDevice* device, LibusbDeviceDescriptor* descriptor) {
      libusb_device_descriptor got{};
      const int result = libusb_get_device_descriptor(Of(device), &got);
      std::memcpy(descriptor, &got, sizeof got);
      return result;
    },
    [](LibusbDevice* device) { return libusb_get_bus_number(Of(device)); },
    [](LibusbDevice* device) { return libusb_get_device_address(Of(device)); },
    [](LibusbDevice* device, LibusbDeviceHandle** handle) {
      return libusb_open(Of(device), reinterpret_cast<libusb_device_handle**>(handle));
    },
    [](LibusbDeviceHandle* handle) { libusb_close(Of(handle)); },
    [](LibusbDeviceHandle* handle, int number) { return libusb_claim_interface(Of(handle), number); },
    [](LibusbDeviceHandle* handle, int number) { return libusb_release_interface(Of(handle), number); },
    [](LibusbDeviceHandle* handle, std::uint8_t index, unsigned char* data, int length) {
      return libusb_get_string_descriptor_ascii(Of(handle), index, data, length);
    },
    [](LibusbDeviceHandle* handle, std::uint8_t request_type, std::uint8_t request, std::uint16_t value,
       std::uint16_t index, unsigned char* data, std::uint16_t length, unsigned int timeout_ms) {
      return libusb_control_transfer(Of(handle), request_type, request, value, index, data, length,
                                     timeout_ms);
    },
};

}  // namespace

const LibusbCalls* SystemLibusbCalls(std::optional<Error>&) { return &kLinked; }
