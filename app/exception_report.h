#pragma once

#include <utility>

#include "device/exception.h"

// Shows an exception that ended an event handler: an error box with its
// text and a full stop. The program goes on.
void ShowException(const Exception& error);

// Runs an event handler. An Exception that leaves it is shown and goes no
// further: Qt's widget library is built without exception support, so
// letting it unwind through Qt's frames would skip their clean-up.
template <typename Handler>
void RunEventHandler(Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const Exception& error) {
    ShowException(error);
  }
}
