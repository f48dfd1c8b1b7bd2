#include <cerrno>

#include "cables/gpio/gpio_chip.h"

// The build for a system without libgpiod.
Opening<GpioChip> OpenGpioChip(const std::string& name) {
  return {nullptr, Error{Error::Kind::Cable, name, ENOSYS, "this build has no GPIO support"}};
}
