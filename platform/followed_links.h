#pragma once

#include <filesystem>

// Where `path` leads once the symbolic links in its last part are followed,
// as far as the kernel would follow them; also where the last link leads to
// nothing yet. A path that is no link is given back as it is.
std::filesystem::path FollowLinks(std::filesystem::path path);
