#pragma once

#include <functional>

// Handles every pending window event, then returns: the one way a running
// command lets the windows react (repaint, take clicks).
void ProcessMessages();

using PendingEventsProcessor = std::function<void()>;

// Puts `processor` in place of Qt's event processing; an empty function
// brings Qt's back. Returns what was installed before.
PendingEventsProcessor ReplaceProcessMessages(PendingEventsProcessor processor);
