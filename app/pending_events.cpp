#include "app/pending_events.h"

#include <QCoreApplication>
#include <utility>

namespace {

PendingEventsProcessor& InstalledProcessor() {
  static PendingEventsProcessor processor;
  return processor;
}

}  // namespace

void ProcessMessages() {
  if (const PendingEventsProcessor& processor = InstalledProcessor()) {
    processor();
    return;
  }
  QCoreApplication::processEvents();
}

PendingEventsProcessor ReplaceProcessMessages(PendingEventsProcessor processor) {
  return std::exchange(InstalledProcessor(), std::move(processor));
}
