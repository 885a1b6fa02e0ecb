#pragma once
// Application-wide settings made once at start-up, before the main window exists.

#include <ostream>
#include <string>
#include <vector>

class QApplication;

namespace crovanta {

// Names the application "Crovanta", ties its windows to its desktop entry, and
// lets the program end when the main window closes; the windows it owns close
// with it.
void ConfigureApplication(QApplication& application);

// What the program's own command line asks for: the window with the files
// listed, or only its help or version text. "--help" (or "-h") and "--version"
// are taken before "--"; a file of such a name is given as ./--help or after "--".
enum class StartRequest { Window, Help, Version };
StartRequest StartRequestOf(const std::vector<std::string>& arguments);

// Writes the help or version text to `out`: 0 when written, 2 (with a line on
// `err`) when it could not be, as crovanta-batch answers.
int AnswerStartRequest(StartRequest request, std::ostream& out, std::ostream& err);

}  // namespace crovanta
