#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/error.h"

// FTDI's driver DLL for its chips on Windows, the D2XX interface, declared
// as FTDI's D2XX Programmer's Guide documents it.
inline constexpr const char* kD2xxDll = "ftd2xx.dll";

// Its types, values and exports; x64 has one calling convention, so WINAPI
// only names it.
using FtHandle = void*;
using FtStatus = ULONG;

inline constexpr FtStatus kFtOk = 0;
inline constexpr FtStatus kFtInvalidHandle = 1;
inline constexpr FtStatus kFtDeviceNotFound = 2;
inline constexpr FtStatus kFtDeviceNotOpened = 3;
inline constexpr FtStatus kFtIoError = 4;

// FT_DEVICE, the chip type in the device list.
inline constexpr DWORD kDevice2232C = 4;
inline constexpr DWORD kDevice232R = 5;
inline constexpr DWORD kDevice2232H = 6;
inline constexpr DWORD kDevice4232H = 7;
inline constexpr DWORD kDevice232H = 8;

inline constexpr DWORD kFlagOpened = 1;
inline constexpr DWORD kOpenBySerialNumber = 1;
inline constexpr DWORD kOpenByLocation = 4;
inline constexpr ULONG kPurgeRx = 1;
inline constexpr ULONG kPurgeTx = 2;
// FT_SetBitMode's modes.
inline constexpr UCHAR kModeReset = 0x00;
inline constexpr UCHAR kModeMpsse = 0x02;
inline constexpr UCHAR kModeSyncBitbang = 0x04;
// The buffers FT_GetDeviceInfoDetail fills.
inline constexpr std::size_t kSerialSize = 16;
inline constexpr std::size_t kDescriptionSize = 64;

using CreateDeviceInfoListFunction = FtStatus(WINAPI*)(DWORD* count);
using GetDeviceInfoDetailFunction = FtStatus(WINAPI*)(DWORD index, DWORD* flags, DWORD* type,
                                                      DWORD* id, DWORD* location, void* serial,
                                                      void* description, FtHandle* handle);
using OpenExFunction = FtStatus(WINAPI*)(void* what, DWORD how, FtHandle* handle);
using CloseFunction = FtStatus(WINAPI*)(FtHandle handle);
using SetBitModeFunction = FtStatus(WINAPI*)(FtHandle handle, UCHAR mask, UCHAR mode);
using SetBaudRateFunction = FtStatus(WINAPI*)(FtHandle handle, ULONG baud);
using SetLatencyTimerFunction = FtStatus(WINAPI*)(FtHandle handle, UCHAR milliseconds);
using SetTimeoutsFunction = FtStatus(WINAPI*)(FtHandle handle, ULONG read_ms, ULONG write_ms);
using PurgeFunction = FtStatus(WINAPI*)(FtHandle handle, ULONG mask);
using WriteFunction = FtStatus(WINAPI*)(FtHandle handle, void* bytes, DWORD count, DWORD* written);
using ReadFunction = FtStatus(WINAPI*)(FtHandle handle, void* bytes, DWORD count, DWORD* read);

// "FT_IO_ERROR".
std::string D2xxStatusName(FtStatus status);

// The DLL, loaded from beside the program, the system folder or the PATH;
// freed once the last of those who hold it is done with it.
class D2xx {
 public:
  D2xx(const D2xx&) = delete;
  D2xx& operator=(const D2xx&) = delete;
  ~D2xx();

  // The DLL with every export the cable uses, or the Error, in the cable's
  // words, of why it cannot be had.
  static std::shared_ptr<const D2xx> Load(std::optional<Error>& error);

  CreateDeviceInfoListFunction create_device_info_list;
  GetDeviceInfoDetailFunction get_device_info_detail;
  OpenExFunction open_ex;
  CloseFunction close;
  SetBitModeFunction set_bit_mode;
  SetBaudRateFunction set_baud_rate;
  SetLatencyTimerFunction set_latency_timer;
  SetTimeoutsFunction set_timeouts;
  PurgeFunction purge;
  WriteFunction write;
  ReadFunction read;

 private:
  // `missing`: the first export the DLL lacks, if any.
  D2xx(HMODULE dll, const char*& missing);

  HMODULE dll_;
};
