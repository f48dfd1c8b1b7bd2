#include "cables/ftd2xx_dll.h"

#include <iterator>
#include <utility>

#include "cables/windows_dll.h"

namespace {

// Every FT_STATUS, from FT_OK on.
constexpr const char* kStatusNames[] = {
    "FT_OK",
    "FT_INVALID_HANDLE",
    "FT_DEVICE_NOT_FOUND",
    "FT_DEVICE_NOT_OPENED",
    "FT_IO_ERROR",
    "FT_INSUFFICIENT_RESOURCES",
    "FT_INVALID_PARAMETER",
    "FT_INVALID_BAUD_RATE",
    "FT_DEVICE_NOT_OPENED_FOR_ERASE",
    "FT_DEVICE_NOT_OPENED_FOR_WRITE",
    "FT_FAILED_TO_WRITE_DEVICE",
    "FT_EEPROM_READ_FAILED",
    "FT_EEPROM_WRITE_FAILED",
    "FT_EEPROM_ERASE_FAILED",
    "FT_EEPROM_NOT_PRESENT",
    "FT_EEPROM_NOT_PROGRAMMED",
    "FT_INVALID_ARGS",
    "FT_NOT_SUPPORTED",
    "FT_OTHER_ERROR",
    "FT_DEVICE_LIST_NOT_READY",
};

// Why the DLL cannot be had, and where FTDI's driver puts it.
Error DllFailure(Error error) {
  error.lead = "Can't load FTDI's driver DLL " + error.object;
  error.hint = "Install FTDI's D2XX driver (its CDM package, from FTDI's web site), which puts the "
               "64-bit " +
               error.object + " in Windows' system folder, or put that DLL beside the program, then "
                              "try again.";
  return error;
}

}  // namespace

std::string D2xxStatusName(FtStatus status) {
  return status < std::size(kStatusNames) ? kStatusNames[status]
                                          : "FT_STATUS " + std::to_string(status);
}

D2xx::D2xx(HMODULE dll)
    : create_device_info_list(
          DllExport<CreateDeviceInfoListFunction>(dll, "FT_CreateDeviceInfoList")),
      get_device_info_detail(
          DllExport<GetDeviceInfoDetailFunction>(dll, "FT_GetDeviceInfoDetail")),
      open_ex(DllExport<OpenExFunction>(dll, "FT_OpenEx")),
      close(DllExport<CloseFunction>(dll, "FT_Close")),
      set_bit_mode(DllExport<SetBitModeFunction>(dll, "FT_SetBitMode")),
      set_baud_rate(DllExport<SetBaudRateFunction>(dll, "FT_SetBaudRate")),
      set_latency_timer(DllExport<SetLatencyTimerFunction>(dll, "FT_SetLatencyTimer")),
      set_timeouts(DllExport<SetTimeoutsFunction>(dll, "FT_SetTimeouts")),
      purge(DllExport<PurgeFunction>(dll, "FT_Purge")),
      write(DllExport<WriteFunction>(dll, "FT_Write")),
      read(DllExport<ReadFunction>(dll, "FT_Read")),
      dll_(dll) {}

D2xx::~D2xx() { FreeLibrary(dll_); }

std::shared_ptr<const D2xx> D2xx::Load(std::optional<Error>& error) {
  const HMODULE dll = LoadLibraryW(L"ftd2xx.dll");
  if (dll == nullptr) {
    error = DllFailure(DllNotLoaded(kD2xxDll, GetLastError()));
    return nullptr;
  }
  std::shared_ptr<D2xx> d2xx(new D2xx(dll));
  if (const char* missing = d2xx->MissingExport()) {
    error = DllFailure(Error{Error::Kind::Cable, kD2xxDll, 0, std::string("it lacks ") + missing});
    return nullptr;
  }
  return d2xx;
}

const char* D2xx::MissingExport() const {
  const std::pair<bool, const char*> exports[] = {
      {create_device_info_list != nullptr, "FT_CreateDeviceInfoList"},
      {get_device_info_detail != nullptr, "FT_GetDeviceInfoDetail"},
      {open_ex != nullptr, "FT_OpenEx"},
      {close != nullptr, "FT_Close"},
      {set_bit_mode != nullptr, "FT_SetBitMode"},
      {set_baud_rate != nullptr, "FT_SetBaudRate"},
      {set_latency_timer != nullptr, "FT_SetLatencyTimer"},
      {set_timeouts != nullptr, "FT_SetTimeouts"},
      {purge != nullptr, "FT_Purge"},
      {write != nullptr, "FT_Write"},
      {read != nullptr, "FT_Read"},
  };
  for (const auto& [present, name] : exports) {
    if (!present) {
      return name;
    }
  }
  return nullptr;
}
