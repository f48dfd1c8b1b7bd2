#include <windows.h>

#include "platform/environment.h"
#include "platform/win32_file.h"

// From the process's own wide block: the C run-time's copies may be made
// from the narrow one.
std::optional<std::string> EnvironmentValue(const std::string& name) {
  const std::wstring wide_name = WideText(name);
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        return std::nullopt;
      }
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return Utf8Text(value);
    }
    value.resize(length);  // the size needed, with its terminating null
  }
}
