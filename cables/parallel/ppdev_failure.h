#pragma once

#include <string>

#include "platform/error.h"

// A port that was open and failed in use, writing its data register or
// reading its status register: the device went away, or the adapter did.
Error PpdevFailureInUse(const std::string& path, bool writing, int error_number);
