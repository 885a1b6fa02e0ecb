#pragma once
// Paths as the windows list them: with the system's separators ("\" on
// Windows). And QString values printed as text when a comparison fails.
#include <QDir>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace crovanta::testing {

inline QStringList NativePaths(QStringList paths) {
  for (QString& path : paths) path = QDir::toNativeSeparators(path);
  return paths;
}

}  // namespace crovanta::testing
