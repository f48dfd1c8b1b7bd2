#include "cables/device_nodes.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

std::vector<std::string> DeviceNodes(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> nodes;
  std::error_code unreadable;
  for (const auto& node : std::filesystem::directory_iterator(folder, unreadable)) {
    if (node.path().filename().string().starts_with(prefix)) {
      nodes.push_back(node.path().string());
    }
  }
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

bool DeviceWentAway(int error_number) {
  return error_number == ENODEV || error_number == ENXIO || error_number == ENOENT;
}

Error NodeFailureInUse(const std::string& node, int error_number, const std::string& what,
                       const char* when_gone, const char* otherwise) {
  Error error{Error::Kind::Cable, node, error_number, {}};
  error.lead = "The cable failed: " + what;
  error.hint = DeviceWentAway(error_number) ? when_gone : otherwise;
  return error;
}

void ListDeviceNodes(const std::string& folder, const std::string& prefix, const std::string& when_none,
                     std::ostream& out, const std::function<std::string(const std::string& node)>& describe) {
  const std::vector<std::string> nodes = DeviceNodes(folder, prefix);
  if (nodes.empty()) {
    out << "  none: no " << folder << '/' << prefix << '*' << when_none << '\n';
  }
  for (const std::string& node : nodes) {
    out << "  " << node << ": " << describe(node) << '\n';
  }
}
