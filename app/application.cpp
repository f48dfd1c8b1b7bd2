#include "app/application.h"

#include <QFont>
#include <QIcon>

#include "app/exception_report.h"

// Outside any namespace, as Qt's resource initialisation requires. The
// pictures live in a static library, which nothing else would pull in.
static void InitialisePictures() { Q_INIT_RESOURCE(resources); }

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  InitialisePictures();
  setWindowIcon(QIcon(QStringLiteral(":/pictures/application_icon.png")));
  // The windows are laid out for this face; fonts of the same shape keep
  // their texts where they belong when it is missing.
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                              QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                              QStringLiteral("Helvetica")});
}

bool Application::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  RunEventHandler([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}
