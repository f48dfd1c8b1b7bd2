#pragma once

#include <string>

// What to do about a USBasp that cannot be opened or listed, by the errno
// of libusb's code: each system's file says it in its own terms (the udev
// rule on Linux, the driver on Windows).
std::string UsbaspHint(int error_number);

// Where none is plugged in: how to see one that is.
std::string UsbaspPlugInHint();
