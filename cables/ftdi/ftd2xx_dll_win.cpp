#include "cables/ftdi/ftd2xx_dll.h"

#include <iterator>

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

// The export `name` of `dll`; where it lacks it, `missing` names the first
// export lacking.
template <typename Function>
Function Export(HMODULE dll, const char* name, const char*& missing) {
  const auto function = DllExport<Function>(dll, name);
  if (function == nullptr && missing == nullptr) {
    missing = name;
  }
  return function;
}

}  // namespace

std::string D2xxStatusName(FtStatus status) {
  return status < std::size(kStatusNames) ? kStatusNames[status]
                                          : "FT_STATUS " + std::to_string(status);
}

D2xx::D2xx(HMODULE dll, const char*& missing)
    : create_device_info_list(
          Export<CreateDeviceInfoListFunction>(dll, "FT_CreateDeviceInfoList", missing)),
      get_device_info_detail(
          Export<GetDeviceInfoDetailFunction>(dll, "FT_GetDeviceInfoDetail", missing)),
      open_ex(Export<OpenExFunction>(dll, "FT_OpenEx", missing)),
      close(Export<CloseFunction>(dll, "FT_Close", missing)),
      set_bit_mode(Export<SetBitModeFunction>(dll, "FT_SetBitMode", missing)),
      set_baud_rate(Export<SetBaudRateFunction>(dll, "FT_SetBaudRate", missing)),
      set_latency_timer(Export<SetLatencyTimerFunction>(dll, "FT_SetLatencyTimer", missing)),
      set_timeouts(Export<SetTimeoutsFunction>(dll, "FT_SetTimeouts", missing)),
      purge(Export<PurgeFunction>(dll, "FT_Purge", missing)),
      write(Export<WriteFunction>(dll, "FT_Write", missing)),
      read(Export<ReadFunction>(dll, "FT_Read", missing)),
      dll_(dll) {}

D2xx::~D2xx() { FreeLibrary(dll_); }

std::shared_ptr<const D2xx> D2xx::Load(std::optional<Error>& error) {
  const HMODULE dll = LoadLibraryW(L"ftd2xx.dll");
  if (dll == nullptr) {
    error = DllFailure(DllNotLoaded(kD2xxDll, GetLastError()));
    return nullptr;
  }
  const char* missing = nullptr;
  std::shared_ptr<D2xx> d2xx(new D2xx(dll, missing));
  if (missing != nullptr) {
    error = DllFailure(Error{Error::Kind::Cable, kD2xxDll, 0, std::string("it lacks ") + missing});
    return nullptr;
  }
  return d2xx;
}
