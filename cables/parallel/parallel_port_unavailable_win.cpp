// The ways to the port that Windows lacks: their cables are refused with the
// reason.
#include "cables/parallel/direct_io_backend.h"
#include "cables/parallel/hardware_port.h"
#include "cables/parallel/ppdev_backend.h"

Opening<PortBackend> OpenPpdevPort(const std::string& device_path, const NodeLock& /*lock*/) {
  return {nullptr, Error{Error::Kind::Cable, device_path, 0, "Windows has no such device"}};
}

std::optional<Error> ProbePpdevPort(const std::string& device_path, const NodeLock& lock) {
  return OpenPpdevPort(device_path, lock).error;
}

Opening<PortBackend> OpenDirectIoPort(std::uint16_t base_address) {
  return {nullptr, Error{Error::Kind::Cable, PortAddressText(base_address), 0,
                         "Windows lets only drivers reach the port registers"}};
}

bool RunsAsRoot() { return false; }

bool SystemHasPpdev() { return false; }

bool SystemHasDirectIo() { return false; }
