#include "cables/usbasp/usbasp_failure.h"

#include <cerrno>

#include "cables/usbasp/usbasp_hint.h"

Error UsbaspFailureInUse(const std::string& device_name, const Error& cause) {
  Error error{Error::Kind::Cable, device_name, cause.error_number, cause.reason};
  error.lead = "The cable failed: sending to the USBasp " + device_name;
  error.hint = UsbaspHint(ENODEV);
  return error;
}

Error UsbaspGarbage(const std::string& device_name, const std::string& what) {
  Error error{Error::Kind::Cable, device_name, 0, what};
  error.lead = "The USBasp " + device_name + " answers as no USBasp firmware does";
  error.hint = "It is not a USBasp, or its firmware is damaged: program it with a published USBasp "
               "firmware, or use another cable.";
  return error;
}
