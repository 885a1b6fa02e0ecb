#pragma once
// The one QApplication that window tests need, made on first use; the tests
// run under QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QString>
#include <filesystem>

#include "common/temp_folder.h"
#include "desktop/start_up.h"

namespace crovanta::testing {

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

// A path as the windows take it.
inline QString QtPath(const std::filesystem::path& path) {
  return QString::fromStdU16String(path.u16string());
}

// The path of name inside a temporary folder, as the windows take it.
inline QString PathIn(const TempFolder& folder, const QString& name) {
  return QtPath(folder.Path() / name.toStdU16String());
}

}  // namespace crovanta::testing
