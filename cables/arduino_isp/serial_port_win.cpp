#include "cables/arduino_isp/serial_port.h"

#include <windows.h>

#include <cerrno>

#include "platform/win32_file.h"

namespace {

// A write that the port does not take within this long has nowhere to go.
constexpr DWORD kWriteStallMs = 2000;

// COM1 to COM9 open by their names, the others only as \\.\COMn: every
// name is given the device prefix.
std::wstring DevicePath(const std::string& name) {
  const std::wstring wide = WideText(name);
  return wide.rfind(L"\\\\.\\", 0) == 0 ? wide : L"\\\\.\\" + wide;
}

// A COM port of a board that went away fails with these (the USB modem
// driver's with access denied).
int ErrnoInUse(DWORD windows_error) {
  switch (windows_error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_BAD_COMMAND:
    case ERROR_OPERATION_ABORTED:
    case ERROR_GEN_FAILURE:
    case ERROR_INVALID_HANDLE:
      return EIO;
    default:
      return ErrnoOf(windows_error);
  }
}

class ComPort final : public SerialPort {
 public:
  explicit ComPort(HANDLE handle) : handle_(handle) {}
  ComPort(const ComPort&) = delete;
  ComPort& operator=(const ComPort&) = delete;
  ~ComPort() override { CloseHandle(handle_); }

  int Write(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD written = 0;
      if (!WriteFile(handle_, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                     nullptr)) {
        return ErrnoInUse(GetLastError());
      }
      if (written == 0) {
        return ETIMEDOUT;
      }
      done += written;
    }
    return 0;
  }

  int Read(std::span<std::uint8_t> destination, std::size_t& count) override {
    count = 0;
    DWORD got = 0;
    if (!ReadFile(handle_, destination.data(), static_cast<DWORD>(destination.size()), &got, nullptr)) {
      return ErrnoInUse(GetLastError());
    }
    count = got;
    return 0;
  }

 private:
  HANDLE handle_;
};

}  // namespace

// Not shared: a COM port is one program's, which makes it its own lock.
Opening<SerialPort> OpenSerialPort(const std::string& name, std::uint32_t baud, bool) {
  const auto refused = [&name](int error_number) -> Opening<SerialPort> {
    return {nullptr, Error{Error::Kind::Cable, name, error_number, {}}};
  };
  HANDLE handle = CreateFileW(DevicePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD windows_error = GetLastError();
    // Another program holds it.
    return refused(windows_error == ERROR_ACCESS_DENIED ? EBUSY : ErrnoOf(windows_error));
  }
  auto port = std::make_unique<ComPort>(handle);
  DCB settings{};
  settings.DCBlength = sizeof settings;
  if (!GetCommState(handle, &settings)) {
    return refused(ENOTTY);
  }
  settings.BaudRate = baud;
  settings.ByteSize = 8;
  settings.Parity = NOPARITY;
  settings.StopBits = ONESTOPBIT;
  settings.fBinary = TRUE;
  settings.fParity = FALSE;
  settings.fOutxCtsFlow = FALSE;
  settings.fOutxDsrFlow = FALSE;
  settings.fDsrSensitivity = FALSE;
  settings.fOutX = FALSE;
  settings.fInX = FALSE;
  settings.fNull = FALSE;
  settings.fAbortOnError = FALSE;
  settings.fDtrControl = DTR_CONTROL_ENABLE;
  settings.fRtsControl = RTS_CONTROL_ENABLE;
  if (!SetCommState(handle, &settings)) {
    return refused(EINVAL);
  }
  // Reads give what has arrived at once; a write gives up after a stall.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.WriteTotalTimeoutConstant = kWriteStallMs;
  if (!SetCommTimeouts(handle, &timeouts)) {
    return refused(ErrnoOf(GetLastError()));
  }
  // What came before the board's reset is stale.
  PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
  return {std::move(port), std::nullopt};
}
