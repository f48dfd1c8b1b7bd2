#include <windows.h>

#include "platform/file_folder.h"
#include "platform/win32_file.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// COM3, LPT1: names of devices, the same from every folder.
bool DeviceName(const std::string& path) {
  if (path.size() < 4) {
    return false;
  }
  std::string head = path.substr(0, 3);
  for (char& c : head) {
    c = static_cast<char>(c & ~0x20);
  }
  return (head == "COM" || head == "LPT") &&
         path.find_first_not_of("0123456789", 3) == std::string::npos;
}

// C:\x and \x, \\server\x, and C:x (the drive's own current folder) alike.
bool Absolute(const std::string& path) {
  return (!path.empty() && IsSeparator(path.front())) || (path.size() >= 2 && path[1] == ':') ||
         DeviceName(path);
}

bool RegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WideText(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
}

}  // namespace

std::string FromFolderOf(const std::string& file, const std::string& path) {
  const std::size_t separator = file.find_last_of("/\\");
  if (path.empty() || Absolute(path) || separator == std::string::npos || !RegularFile(file)) {
    return path;
  }
  return file.substr(0, separator + 1) + path;
}
