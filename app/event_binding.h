#pragma once

#include <QObject>

#include "app/exception_report.h"

// Binds a control's signal to an event handler of a window, as a window
// layout binds events to handlers by name. The handler runs under the
// exception report.
template <typename Sender, typename Signal, typename Window>
void BindEvent(Sender* sender, Signal signal, Window* window, void (Window::*handler)()) {
  QObject::connect(sender, signal, window,
                   [window, handler] { RunEventHandler([&] { (window->*handler)(); }); });
}
