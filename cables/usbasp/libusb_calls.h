#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/error.h"

// The calls of libusb-1.0 that the USBasp cable makes, declared in our own
// terms from libusb's published API, as a table: on Linux the linked
// library's, on Windows libusb-1.0.dll's, loaded at run time; a test puts a
// fake's in their place. Everything above this table is the same on both
// systems.

struct LibusbContext;
struct LibusbDevice;
struct LibusbDeviceHandle;

// The standard USB device descriptor, as libusb hands it over.
struct LibusbDeviceDescriptor {
  std::uint8_t bLength;
  std::uint8_t bDescriptorType;
  std::uint16_t bcdUSB;
  std::uint8_t bDeviceClass;
  std::uint8_t bDeviceSubClass;
  std::uint8_t bDeviceProtocol;
  std::uint8_t bMaxPacketSize0;
  std::uint16_t idVendor;
  std::uint16_t idProduct;
  std::uint16_t bcdDevice;
  std::uint8_t iManufacturer;
  std::uint8_t iProduct;
  std::uint8_t iSerialNumber;
  std::uint8_t bNumConfigurations;
};

// libusb's error codes (enum libusb_error).
inline constexpr int kLibusbSuccess = 0;
inline constexpr int kLibusbErrorIo = -1;
inline constexpr int kLibusbErrorInvalidParam = -2;
inline constexpr int kLibusbErrorAccess = -3;
inline constexpr int kLibusbErrorNoDevice = -4;
inline constexpr int kLibusbErrorNotFound = -5;
inline constexpr int kLibusbErrorBusy = -6;
inline constexpr int kLibusbErrorTimeout = -7;
inline constexpr int kLibusbErrorOverflow = -8;
inline constexpr int kLibusbErrorPipe = -9;
inline constexpr int kLibusbErrorInterrupted = -10;
inline constexpr int kLibusbErrorNoMem = -11;
inline constexpr int kLibusbErrorNotSupported = -12;

// bmRequestType of a vendor request to the device, by direction.
inline constexpr std::uint8_t kVendorIn = 0xC0;
inline constexpr std::uint8_t kVendorOut = 0x40;

// Windows x64 has one calling convention, so the DLL's exports fit these
// types as they are.
struct LibusbCalls {
  int (*init)(LibusbContext** context);
  void (*exit)(LibusbContext* context);
  std::ptrdiff_t (*get_device_list)(LibusbContext* context, LibusbDevice*** list);
  void (*free_device_list)(LibusbDevice** list, int unref_devices);
  int (*get_device_descriptor)(LibusbDevice* device, LibusbDeviceDescriptor* descriptor);
  std::uint8_t (*get_bus_number)(LibusbDevice* device);
  std::uint8_t (*get_device_address)(LibusbDevice* device);
  int (*open)(LibusbDevice* device, LibusbDeviceHandle** handle);
  void (*close)(LibusbDeviceHandle* handle);
  int (*claim_interface)(LibusbDeviceHandle* handle, int interface_number);
  int (*release_interface)(LibusbDeviceHandle* handle, int interface_number);
  int (*get_string_descriptor_ascii)(LibusbDeviceHandle* handle, std::uint8_t index,
                                     unsigned char* data, int length);
  int (*control_transfer)(LibusbDeviceHandle* handle, std::uint8_t request_type,
                          std::uint8_t request, std::uint16_t value, std::uint16_t index,
                          unsigned char* data, std::uint16_t length, unsigned int timeout_ms);
};

// This system's libusb, or why there is none (an Error of Kind::Cable in
// the cable's words: the DLL missing, a build without libusb). Each
// system's file defines it.
const LibusbCalls* SystemLibusbCalls(std::optional<Error>& error);

// The calls the cable makes: the system's, or a test's in their place
// (nullptr puts the system's back).
void InstallLibusbCalls(const LibusbCalls* calls);
const LibusbCalls* InstalledLibusbCalls(std::optional<Error>& error);

// The errno that says what a libusb error code means, for the Error shape.
int ErrnoOfLibusb(int code);
// "LIBUSB_ERROR_NO_DEVICE".
const char* LibusbErrorName(int code);
