#include <cerrno>

#include "cables/spidev/spi_bus.h"

// The build for a system without the kernel's spidev interface.
Opening<SpiBus> OpenSpiBus(const std::string& node) {
  return {nullptr, Error{Error::Kind::Cable, node, ENOSYS, "this build has no spidev support"}};
}
