#pragma once
// File names that the desktop hands to the program: dropped on a window, or
// given on the command line when the program is started ("Open with", the
// desktop entry, a terminal). Both are listed the same way.
#include <QString>
#include <QStringList>

namespace crovanta {

// Removes every character of code 32 or lower from both ends of a name.
QString TrimShellName(const QString& name);

// The names to list at start-up: every argument after the program's own name
// that the toolkit left on the command line (QApplication takes out the
// options it knows, such as -platform or -style), in the given order, trimmed
// and not filtered, less the first "--" that ends the options. A relative name is made full against currentFolder, as a
// dropped file's name always is; an empty one stays empty.
QStringList StartFileNames(const QStringList& arguments, const QString& currentFolder);

}  // namespace crovanta
