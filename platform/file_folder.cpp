#include "platform/file_folder.h"

#include <sys/stat.h>

std::string FromFolderOf(const std::string& file, const std::string& path) {
  const std::size_t slash = file.rfind('/');
  struct stat status {};
  if (path.empty() || path.front() == '/' || slash == std::string::npos || stat(file.c_str(), &status) != 0 ||
      !S_ISREG(status.st_mode)) {
    return path;
  }
  return file.substr(0, slash + 1) + path;
}
