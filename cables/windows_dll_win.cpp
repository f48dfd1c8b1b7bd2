#include "cables/windows_dll.h"

Error DllNotLoaded(const std::string& dll_name, DWORD windows_error) {
  std::string reason = "it is neither beside the program nor in a folder on the PATH";
  if (windows_error == ERROR_BAD_EXE_FORMAT) {
    reason = "it is not a 64-bit DLL";
  } else if (windows_error != ERROR_MOD_NOT_FOUND) {
    reason = "Windows error " + std::to_string(windows_error);
  }
  return {Error::Kind::Cable, dll_name, 0, reason};
}
