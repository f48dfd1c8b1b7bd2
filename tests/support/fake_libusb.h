#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cables/usbasp/libusb_calls.h"
#include "tests/support/fake_usbasp.h"

// libusb's calls as a table of our own (cables/usbasp/libusb_calls.h) over
// devices that are not there, each with a FakeUsbasp behind it wired to
// one port and clock, made anew at each opening. Installed for as long as
// it lives; one at a time.
struct LibusbContext {
  int unused;
};
struct LibusbDevice {
  std::size_t index;
};
struct LibusbDeviceHandle {
  std::size_t index;
  FakeUsbasp firmware;
};

class FakeLibusb {
 public:
  struct Device {
    std::uint8_t bus = 1;
    std::uint8_t address = 5;
    std::uint16_t vendor = kUsbaspVendor;
    std::uint16_t product = kUsbaspProduct;
    std::string product_name = kUsbaspProductName;
    std::string serial;
    int open_error = kLibusbSuccess;
    int claim_error = kLibusbSuccess;
    FakeUsbasp::Record firmware;
  };
  // A USBasp at BUS:ADDRESS with that serial and release.
  static Device UsbaspAt(std::uint8_t bus, std::uint8_t address, std::string serial = {},
                         std::uint16_t release = 0x0104) {
    Device device;
    device.bus = bus;
    device.address = address;
    device.serial = std::move(serial);
    device.firmware = FakeUsbasp::OfRelease(release);
    return device;
  }

  struct Record {
    std::vector<Device> devices{Device{}};
    int init_error = kLibusbSuccess;
    PortBackend* target = nullptr;
    VirtualClock* clock = nullptr;
    int contexts = 0;  // open now
    int handles = 0;   // open now
    int claimed = 0;   // claimed now
  };

  explicit FakeLibusb(Record& record) : record_(record) {
    Current() = this;
    InstallLibusbCalls(&kCalls);
  }
  FakeLibusb(const FakeLibusb&) = delete;
  FakeLibusb& operator=(const FakeLibusb&) = delete;
  ~FakeLibusb() {
    InstallLibusbCalls(nullptr);
    Current() = nullptr;
  }

  // The calls, for a stand-in DLL to export.
  static const LibusbCalls& Calls() { return kCalls; }

 private:
  static FakeLibusb*& Current() {
    static FakeLibusb* current = nullptr;
    return current;
  }
  static Record& Of() { return Current()->record_; }
  static Device& DeviceAt(std::size_t index) { return Of().devices.at(index); }

  static inline const LibusbCalls kCalls{
      [](LibusbContext** context) {
        if (Of().init_error != kLibusbSuccess) {
          return Of().init_error;
        }
        ++Of().contexts;
        *context = new LibusbContext{};
        return kLibusbSuccess;
      },
      [](LibusbContext* context) {
        --Of().contexts;
        delete context;
      },
      [](LibusbContext*, LibusbDevice*** list) -> std::ptrdiff_t {
        const std::size_t count = Of().devices.size();
        *list = new LibusbDevice*[count + 1];
        for (std::size_t i = 0; i < count; ++i) {
          (*list)[i] = new LibusbDevice{i};
        }
        (*list)[count] = nullptr;
        return static_cast<std::ptrdiff_t>(count);
      },
      [](LibusbDevice** list, int) {
        for (LibusbDevice** device = list; *device != nullptr; ++device) {
          delete *device;
        }
        delete[] list;
      },
      [](LibusbDevice* device, LibusbDeviceDescriptor* descriptor) {
        const Device& of = DeviceAt(device->index);
        *descriptor = {18, 1, 0x0110, 0xFF, 0, 0, 8, of.vendor, of.product, of.firmware.release, 1, 2,
                       static_cast<std::uint8_t>(of.serial.empty() ? 0 : 3), 1};
        return kLibusbSuccess;
      },
      [](LibusbDevice* device) { return DeviceAt(device->index).bus; },
      [](LibusbDevice* device) { return DeviceAt(device->index).address; },
      [](LibusbDevice* device, LibusbDeviceHandle** handle) {
        if (const int error = DeviceAt(device->index).open_error; error != kLibusbSuccess) {
          return error;
        }
        ++Of().handles;
        *handle = new LibusbDeviceHandle{device->index, FakeUsbasp(DeviceAt(device->index).firmware, Of().target,
                                                                   Of().clock)};
        return kLibusbSuccess;
      },
      [](LibusbDeviceHandle* handle) {
        --Of().handles;
        delete handle;
      },
      [](LibusbDeviceHandle* handle, int) {
        if (const int error = DeviceAt(handle->index).claim_error; error != kLibusbSuccess) {
          return error;
        }
        ++Of().claimed;
        return kLibusbSuccess;
      },
      [](LibusbDeviceHandle*, int) {
        --Of().claimed;
        return kLibusbSuccess;
      },
      [](LibusbDeviceHandle* handle, std::uint8_t index, unsigned char* data, int length) {
        const Device& of = DeviceAt(handle->index);
        const std::string text = index == 1 ? "www.fischl.de" : index == 2 ? of.product_name : of.serial;
        const int count = std::min<int>(static_cast<int>(text.size()), length - 1);
        std::memcpy(data, text.data(), static_cast<std::size_t>(count));
        data[count] = 0;
        return count;
      },
      [](LibusbDeviceHandle* handle, std::uint8_t, std::uint8_t request, std::uint16_t value,
         std::uint16_t index, unsigned char* data, std::uint16_t length, unsigned int) {
        return handle->firmware.Control(request, value, index, data, length);
      },
  };

  Record& record_;
};
