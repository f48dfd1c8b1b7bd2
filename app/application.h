#pragma once

#include <QApplication>

// The application object: the pictures and the window font, and the
// report of an Exception that leaves the dispatch of an event.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);

  // Event handlers bound with BindEvent report their own exceptions; this
  // catches any other Exception that an event's handling lets out, so the
  // program keeps running.
  bool notify(QObject* receiver, QEvent* event) override;
};
