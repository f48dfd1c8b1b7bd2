#pragma once

#include <exception>
#include <utility>

#include "device/exception.h"

// The program's one message loop and the points inside a handler where it
// lets the windows react. Ending the loop is a request that takes effect
// once the handler that made it has returned, however deeply it was
// processing pending messages then.

// Dispatches every pending message, then returns. A request to end the
// loop that arrives meanwhile is kept for the loop.
void ProcessPendingMessages();

// Dispatches messages until the end is requested (or WM_QUIT arrives),
// checked after each message dispatched; returns at once when it already
// was. The request is used up by the loop it ended.
void RunMessagesUntilQuit();

void RequestQuit();

// Shows an Exception that a handler let out in an error box; the program
// goes on (message_boxes.cpp).
void ShowException(const Exception& error);

// Runs an event handler inside a window procedure, which no exception may
// leave: an Exception is shown and goes no further; any other is carried
// past the system's frames and thrown again where the message was
// dispatched.
void KeepException(std::exception_ptr exception);
template <typename Handler>
void RunEventHandler(Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const Exception& error) {
    ShowException(error);
  } catch (...) {
    KeepException(std::current_exception());
  }
}
