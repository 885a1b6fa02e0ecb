#pragma once
// Application-wide settings made once at start-up, before the main window exists.

class QApplication;

namespace crovanta {

// Names the application "Crovanta", ties its windows to its desktop entry, and
// lets the program end when the main window closes; the windows it owns close
// with it.
void ConfigureApplication(QApplication& application);

}  // namespace crovanta
