#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cwchar>
#include <filesystem>
#include <string_view>

#include "platform/file_identity.h"
#include "platform/followed_links.h"
#include "platform/win32_file.h"

namespace {

// The volume and the file's number on it, as one identity for every path
// that leads to the file; false when nothing is there.
bool Identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
  const HANDLE handle =
      CreateFileW(WideText(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  return known;
}

std::string_view LastPart(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\:");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// CON, NUL, AUX, PRN, COM1 to COM9 and LPT1 to LPT9 name devices in every
// folder, whatever follows the first dot.
std::string DeviceName(std::string_view part) {
  std::string base(part.substr(0, part.find('.')));
  while (!base.empty() && base.back() == ' ') {
    base.pop_back();
  }
  std::transform(base.begin(), base.end(), base.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  constexpr std::array<std::string_view, 4> kNames = {"CON", "NUL", "AUX", "PRN"};
  const bool numbered = base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
                        base[3] >= '1' && base[3] <= '9';
  if (numbered || std::find(kNames.begin(), kNames.end(), base) != kNames.end()) {
    return base;
  }
  return {};
}

}  // namespace

bool PathExists(const std::string& path) {
  return GetFileAttributesW(WideText(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SameFile(const std::string& first, const std::string& second) {
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  const bool first_exists = Identity(first, a);
  const bool second_exists = Identity(second, b);
  if (first_exists && second_exists) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  }
  if (first_exists || second_exists) {
    return false;
  }
  // Neither is there yet: the same place, once the links are followed; file
  // names on Windows do not tell upper from lower case.
  std::error_code ignored;
  const auto place = [&ignored](const std::string& path) {
    return std::filesystem::weakly_canonical(
        std::filesystem::absolute(WideText(RealPath(path)), ignored), ignored);
  };
  return _wcsicmp(place(first).c_str(), place(second).c_str()) == 0;
}

std::string RealPath(const std::string& path) {
  return Utf8Text(FollowLinks(WideText(path)).wstring());
}

std::optional<Error> UnusableName(const std::string& path, Error::Kind kind) {
  const std::string_view part = LastPart(path);
  if (const std::string device = DeviceName(part); !device.empty()) {
    return Error{kind, path, ENODEV,
                 device + " is the name of a device on Windows, with any extension"};
  }
  if (!part.empty() && part != "." && part != ".." && (part.back() == '.' || part.back() == ' ')) {
    return Error{kind, path, EINVAL,
                 "Windows drops a dot or a space at the end of a file's name"};
  }
  return std::nullopt;
}
