#include "cables/arduino_isp/serial_boards.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32_file.h"

// The COM ports as the system maps them (HARDWARE\DEVICEMAP\SERIALCOMM):
// the driver's device name says what kind of port each is.
void ListSerialBoards(const CableLookout&, std::ostream& out) {
  HKEY map = nullptr;
  std::vector<std::pair<std::string, std::string>> ports;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &map) ==
      ERROR_SUCCESS) {
    for (DWORD index = 0;; ++index) {
      wchar_t device[256];
      wchar_t name[64];
      DWORD device_length = 256;
      DWORD name_bytes = sizeof name;
      DWORD type = 0;
      if (RegEnumValueW(map, index, device, &device_length, nullptr, &type,
                        reinterpret_cast<BYTE*>(name), &name_bytes) != ERROR_SUCCESS) {
        break;
      }
      if (type == REG_SZ) {
        std::wstring text(name, name_bytes / sizeof(wchar_t));
        text.erase(text.find_last_not_of(L'\0') + 1);
        ports.emplace_back(Utf8Text(text), Utf8Text(std::wstring(device, device_length)));
      }
    }
    RegCloseKey(map);
  }
  if (ports.empty()) {
    out << "  none: no COM port (plug the board in; the Device Manager lists it under Ports)\n";
  }
  for (const auto& [name, device] : ports) {
    const bool usb_modem = device.find("USBSER") != std::string::npos;
    out << "  " << name << ": " << device
        << (usb_modem ? " (a USB modem-class port, as an Arduino Uno's)" : "") << '\n';
  }
}
