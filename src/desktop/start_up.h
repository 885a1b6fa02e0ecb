#pragma once
// Application-wide settings made once at start-up, before the main window exists.

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class QApplication;

namespace crovanta::platform {
class NameReceiver;
}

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

// One window for the files of many starts. "Open with" on a selection of
// files starts the program once per file: the shell runs a plain command for
// each, whatever the verb declares. So each start meets the first one of the
// user's session: a start with files hands them over and ends; the first start
// lists the files of later ones in the order they arrive, even while it is
// busy (they wait for its message loop). A start without files opens a window
// of its own; so does any start when the meeting fails.
class StartFilesMeeting {
 public:
  // `files` are this start's, already whole paths; `listFiles` is called on
  // the calling (window) thread with each later start's files.
  StartFilesMeeting(const QStringList& files, std::function<void(const QStringList&)> listFiles);
  ~StartFilesMeeting();
  StartFilesMeeting(const StartFilesMeeting&) = delete;
  StartFilesMeeting& operator=(const StartFilesMeeting&) = delete;

  // An earlier start took this start's files: it ends without a window.
  bool HandedOver() const { return handedOver_; }

 private:
  QObject relay_;  // later starts' files are posted to it
  bool handedOver_ = false;
  std::unique_ptr<platform::NameReceiver> receiver_;
};

}  // namespace crovanta
