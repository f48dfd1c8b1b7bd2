#pragma once

#include <memory>
#include <optional>

#include "platform/error.h"

// What opening something gave: the object, or the error that kept it
// closed (and a null object).
template <typename T>
struct Opening {
  std::unique_ptr<T> opened;
  std::optional<Error> error;
};
