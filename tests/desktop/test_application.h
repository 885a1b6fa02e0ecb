#pragma once
// The one QApplication that window tests need, made on first use; the tests
// run under QT_QPA_PLATFORM=offscreen.
#include <QApplication>

#include "desktop/start_up.h"

namespace crovanta::test {

inline QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "crovanta-test";
  static char* argv[] = {name, nullptr};
  static QApplication* application = [] {
    auto* made = new QApplication(argc, argv);
    ConfigureApplication(*made);
    return made;
  }();
  return *application;
}

}  // namespace crovanta::test
