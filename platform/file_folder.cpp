#include "platform/file_folder.h"

#include <sys/stat.h>

#include "platform/followed_links.h"

std::string FromFolderOf(const std::string& file, const std::string& path) {
  struct stat status {};
  if (path.empty() || path.front() == '/' || stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return path;
  }
  // A link's folder is not the file's: one user's link to the bench's
  // file keeps its reports where the bench's are.
  const std::string real = FollowLinks(file).string();
  const std::size_t slash = real.rfind('/');
  return slash == std::string::npos ? path : real.substr(0, slash + 1) + path;
}
