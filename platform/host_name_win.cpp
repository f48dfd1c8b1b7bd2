#include <windows.h>

#include "platform/host_name.h"
#include "platform/win32_file.h"

std::string HostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) {
    return {};
  }
  return Utf8Text(std::wstring(name, size));
}
