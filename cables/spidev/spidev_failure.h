#pragma once

#include <string>

#include "platform/error.h"

// A message that the bus refused in use: the node went away, or the
// controller failed.
Error SpidevFailureInUse(const std::string& node, int error_number);
