#include "desktop/shell_names.h"

#include <QDir>

namespace crovanta {

QString TrimShellName(const QString& name) {
  qsizetype first = 0;
  qsizetype end = name.size();
  while (first < end && name[first].unicode() <= u' ') ++first;
  while (end > first && name[end - 1].unicode() <= u' ') --end;
  return name.mid(first, end - first);
}

QStringList StartFileNames(const QStringList& arguments, const QString& currentFolder) {
  const QDir folder(currentFolder);
  QStringList names;
  bool optionsEnded = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    // The first "--" only ends the options (crovanta -- --help lists "--help").
    if (arguments[i] == QStringLiteral("--") && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    const QString name = TrimShellName(arguments[i]);
    // Only joined to the folder, not cleaned: "..", "." and links stay as given.
    names << (name.isEmpty() ? name : QDir::toNativeSeparators(folder.absoluteFilePath(name)));
  }
  return names;
}

}  // namespace crovanta
