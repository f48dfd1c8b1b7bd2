#pragma once

#include <QObject>

// Ends the message loop soon after SIGINT, SIGTERM or SIGHUP: a running
// command has already stopped and released the target by the time the loop
// gets here. The program then cleans up and dies of the signal.
class InterruptionWatch : public QObject {
 public:
  explicit InterruptionWatch(QObject* parent = nullptr);

 protected:
  void timerEvent(QTimerEvent* event) override;
};
