#include "cables/gpio/gpio_failure.h"

#include "cables/device_nodes.h"

Error GpioFailureInUse(const std::string& chip, bool setting, int error_number) {
  return NodeFailureInUse(chip, error_number,
                          (setting ? "setting the GPIO lines of " : "reading the GPIO line of ") + chip,
                          "Check that the GPIO chip is still there (gpiodetect lists them), then run the "
                          "command again.",
                          "Check the cable and its lines, then run the command again.");
}
