#pragma once

#include <string>

#include "device/exception.h"

// What the error box says of an Exception that a handler let out: its
// text and a full stop, after the line of the upgrade file it arose in
// where there is one; a conversion error keeps the system's own text.
std::string ExceptionBoxText(const Exception& error);
