#include <cerrno>

#include "cables/usbasp/libusb_calls.h"

// A build without libusb-1.0: the cable's every opening says so.
const LibusbCalls* SystemLibusbCalls(std::optional<Error>& error) {
  error = Error{Error::Kind::Cable, {}, ENOSYS, {}};
  return nullptr;
}
