// A stand-in for libusb's Windows DLL, libusb-1.0.dll: USBasps that are not
// there (tests/support/fake_libusb.h), each wired to a simulated ATmega103
// (tests/support/fake_chip_port.h), so that kavro-cli's USBasp cable runs
// end to end without hardware. Only the exports the cable uses, declared
// as libusb's API documents them; time is the steady clock's.
//
// Set up by KAVRO_FAKE_LIBUSB, a comma-separated list: FakeChipPort's own
// items (state=, report=, mark=, busy-page=, absent) and
//   device=BUS:ADDRESS:SERIAL:RELEASE  a USBasp plugged in, RELEASE its
//                  bcdDevice in hexadecimal (0104, 0102, ...); without any,
//                  one at 1:4, serial 0042, release 1.04
//   none           no USBasp plugged in
//   nodriver       the USBasps have no WinUSB or libusbK driver: opening
//                  one answers LIBUSB_ERROR_NOT_SUPPORTED
//   unplug-at=N    the USBasp goes away at the Nth request
//   usbasp=PATH    written at the end, what the program left the USBasp
//                  with: "reset=released|held connected=0|1 commits=N
//                  isp_while_disconnected=N"
#include <windows.h>

#include <memory>
#include <sstream>
#include <string>

#include "tests/support/fake_chip_port.h"
#include "tests/support/fake_libusb.h"
#include "tests/support/stand_in_settings.h"

namespace {

constexpr const char* kSettingsVariable = "KAVRO_FAKE_LIBUSB";

// The simulated chip's port as the target of the USBasp's pins.
class PortTarget final : public PortBackend {
 public:
  explicit PortTarget(FakeChipPort& port) : port_(port) {}
  void Write(std::uint16_t address, std::uint8_t value) override {
    last_write_ = value;
    port_.Write(address, value);
  }
  std::uint8_t Read(std::uint16_t address) override { return port_.Read(address); }
  std::uint8_t last_write() const { return last_write_; }

 private:
  FakeChipPort& port_;
  std::uint8_t last_write_ = kResetLine;
};

// Made at the first call, the simulated chip with it; saved when the DLL
// is unloaded.
struct Fake {
  FakeChipPort port{kSettingsVariable};
  PortTarget target{port};
  FakeLibusb::Record record;
  std::unique_ptr<FakeLibusb> libusb;
  std::string usbasp_path;

  Fake() {
    record.devices.clear();
    bool none = false;
    bool no_driver = false;
    int unplug_at = 0;
    for (const std::string& item : StandInSettings(kSettingsVariable)) {
      if (item == "none") {
        none = true;
      } else if (item == "nodriver") {
        no_driver = true;
      } else if (item.starts_with("device=")) {
        std::stringstream fields(item.substr(7));
        std::string bus;
        std::string address;
        std::string serial;
        std::string release;
        std::getline(fields, bus, ':');
        std::getline(fields, address, ':');
        std::getline(fields, serial, ':');
        std::getline(fields, release);
        record.devices.push_back(FakeLibusb::UsbaspAt(static_cast<std::uint8_t>(std::stoi(bus)),
                                                      static_cast<std::uint8_t>(std::stoi(address)), serial,
                                                      static_cast<std::uint16_t>(std::stoul(release, nullptr, 16))));
      } else if (item.starts_with("unplug-at=")) {
        unplug_at = std::stoi(item.substr(10));
      } else if (item.starts_with("usbasp=")) {
        usbasp_path = item.substr(7);
      }
    }
    if (none) {
      record.devices.clear();
    } else if (record.devices.empty()) {
      record.devices.push_back(FakeLibusb::UsbaspAt(1, 4, "0042"));
    }
    for (FakeLibusb::Device& device : record.devices) {
      device.firmware.failing_transfer = unplug_at;
      if (no_driver) {
        device.open_error = kLibusbErrorNotSupported;
      }
    }
    record.target = &target;
    libusb = std::make_unique<FakeLibusb>(record);
  }
  Fake(const Fake&) = delete;
  Fake& operator=(const Fake&) = delete;
  ~Fake() {
    if (usbasp_path.empty() || record.devices.empty()) {
      return;
    }
    const FakeUsbasp::Record& firmware = record.devices.front().firmware;
    const std::string text = std::string("reset=") + ((target.last_write() & kResetLine) != 0 ? "released" : "held") +
                             " connected=" + (firmware.connected ? "1" : "0") +
                             " commits=" + std::to_string(firmware.firmware_commits) +
                             " isp_while_disconnected=" + std::to_string(firmware.isp_while_disconnected) + "\n";
    WriteReplacingFile(usbasp_path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                       Error::Kind::WriteOutput);
  }
};

std::unique_ptr<Fake> fake;

const LibusbCalls& Calls() {
  if (fake == nullptr) {
    fake = std::make_unique<Fake>();
  }
  return FakeLibusb::Calls();
}

}  // namespace

extern "C" {

__declspec(dllexport) int WINAPI libusb_init(LibusbContext** context) { return Calls().init(context); }
__declspec(dllexport) void WINAPI libusb_exit(LibusbContext* context) { Calls().exit(context); }
__declspec(dllexport) std::ptrdiff_t WINAPI libusb_get_device_list(LibusbContext* context, LibusbDevice*** list) {
  return Calls().get_device_list(context, list);
}
__declspec(dllexport) void WINAPI libusb_free_device_list(LibusbDevice** list, int unref) {
  Calls().free_device_list(list, unref);
}
__declspec(dllexport) int WINAPI libusb_get_device_descriptor(LibusbDevice* device,
                                                              LibusbDeviceDescriptor* descriptor) {
  return Calls().get_device_descriptor(device, descriptor);
}
__declspec(dllexport) std::uint8_t WINAPI libusb_get_bus_number(LibusbDevice* device) {
  return Calls().get_bus_number(device);
}
__declspec(dllexport) std::uint8_t WINAPI libusb_get_device_address(LibusbDevice* device) {
  return Calls().get_device_address(device);
}
__declspec(dllexport) int WINAPI libusb_open(LibusbDevice* device, LibusbDeviceHandle** handle) {
  return Calls().open(device, handle);
}
__declspec(dllexport) void WINAPI libusb_close(LibusbDeviceHandle* handle) { Calls().close(handle); }
__declspec(dllexport) int WINAPI libusb_claim_interface(LibusbDeviceHandle* handle, int number) {
  return Calls().claim_interface(handle, number);
}
__declspec(dllexport) int WINAPI libusb_release_interface(LibusbDeviceHandle* handle, int number) {
  return Calls().release_interface(handle, number);
}
__declspec(dllexport) int WINAPI libusb_get_string_descriptor_ascii(LibusbDeviceHandle* handle, std::uint8_t index,
                                                                    unsigned char* data, int length) {
  return Calls().get_string_descriptor_ascii(handle, index, data, length);
}
__declspec(dllexport) int WINAPI libusb_control_transfer(LibusbDeviceHandle* handle, std::uint8_t request_type,
                                                         std::uint8_t request, std::uint16_t value,
                                                         std::uint16_t index, unsigned char* data,
                                                         std::uint16_t length, unsigned int timeout_ms) {
  return Calls().control_transfer(handle, request_type, request, value, index, data, length, timeout_ms);
}

}  // extern "C"
