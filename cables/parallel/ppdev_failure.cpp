#include "cables/parallel/ppdev_failure.h"

#include "cables/device_nodes.h"

Error PpdevFailureInUse(const std::string& path, bool writing, int error_number) {
  return NodeFailureInUse(path, error_number,
                          std::string(writing ? "writing" : "reading") + " the port " + path,
                          "Check that the port is still there (ls /dev/parport*) and its drivers are "
                          "loaded (modprobe parport_pc ppdev), then run the command again.",
                          "Check the cable and the port, then run the command again.");
}
