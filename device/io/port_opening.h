#pragma once

#include <memory>
#include <string>

#include "device/io/port_backend.h"

// The outcome of opening a port: a backend, or the sentence that tells the
// user why there is none and what to do about it.
struct PortOpening {
  std::unique_ptr<PortBackend> backend;
  std::string error;
};
