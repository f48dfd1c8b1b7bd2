#include "cables/parallel/port_lock.h"

#include <filesystem>

#include "cables/parallel/hardware_port.h"
#include "platform/file_lock.h"

std::string PortLockPath(const std::string& folder, std::uint16_t address) {
  return (std::filesystem::path(folder) / ("kavro-port-" + PortAddressText(address) + ".lock")).string();
}

std::optional<Error> LockPortNode(const FileDescriptor& node, const std::string& path, bool wait) {
  return LockExclusively(node, wait, "the parallel port " + path);
}

Opening<FileDescriptor> LockPortRegisters(const CableOptions& options, std::uint16_t address) {
  return LockFile(PortLockPath(options.lock_folder, address), options.wait_for_cable,
                  "the parallel port at " + PortAddressText(address));
}
