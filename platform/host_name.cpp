#include "platform/host_name.h"

#include <unistd.h>

#include <array>

std::string HostName() {
  // One more than the longest name, so that the name always ends in a NUL.
  std::array<char, 256> name{};
  if (gethostname(name.data(), name.size() - 1) != 0) {
    return {};
  }
  return name.data();
}
