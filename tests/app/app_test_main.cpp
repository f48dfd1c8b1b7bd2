#include <gtest/gtest.h>

#include <QtGlobal>

#include "app/application.h"

// The windows need an application object; Qt's offscreen platform lets them
// be shown, painted and clicked without a display.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  testing::InitGoogleTest(&argc, argv);
  Application application(argc, argv);
  return RUN_ALL_TESTS();
}
