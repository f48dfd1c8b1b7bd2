#include "cables/spidev/spidev_failure.h"

#include "cables/device_nodes.h"

Error SpidevFailureInUse(const std::string& node, int error_number) {
  return NodeFailureInUse(node, error_number, "sending to the SPI bus " + node,
                          "Check that the SPI device is still there (ls /dev/spidev*), then run the "
                          "command again.",
                          "Check the cable and the SPI bus, then run the command again.");
}
