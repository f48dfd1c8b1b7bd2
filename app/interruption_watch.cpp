#include "app/interruption_watch.h"

#include <QCoreApplication>

#include "platform/interruption.h"

namespace {

constexpr int kLookEveryMs = 100;

}  // namespace

InterruptionWatch::InterruptionWatch(QObject* parent) : QObject(parent) { startTimer(kLookEveryMs); }

void InterruptionWatch::timerEvent(QTimerEvent*) {
  if (InterruptRequested()) {
    QCoreApplication::exit(0);
  }
}
