#pragma once

#include <string>

#include "platform/error.h"

// Lines that were taken and failed in use, setting the outputs or reading
// MISO: the chip went away, or the cable did.
Error GpioFailureInUse(const std::string& chip, bool setting, int error_number);
