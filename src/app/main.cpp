// The program's entry point: the application, its title, the main window and
// the message loop until that window closes. Files named on the command line
// are listed as if they had been dropped on the window; a later start with
// files hands them to this window instead of opening one. No settings.
#include <QApplication>
#include <QDir>
#include <QPointer>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "desktop/error_guard.h"
#include "desktop/shell_names.h"
#include "desktop/start_up.h"
#include "imaging/files/interruption.h"
#include "main/main_form.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  // --help and --version answer before any window system is needed.
  const crovanta::StartRequest request =
      crovanta::StartRequestOf(std::vector<std::string>(argv + 1, argv + argc));
  if (request != crovanta::StartRequest::Window) {
    // A window program on Windows answers in its starter's console.
    const std::unique_ptr<std::ostream> console = crovanta::platform::StartingConsoleOutput();
    return crovanta::AnswerStartRequest(request, console ? *console : std::cout,
                                        console ? *console : std::cerr);
  }
  crovanta::InstallInterruptionHandlers();
  QApplication application(argc, argv);
  const QStringList startFiles =
      crovanta::StartFileNames(QApplication::arguments(), QDir::currentPath());
  QPointer<TMainForm> window;
  // Files of later starts arrive as a drop on the window does, after this
  // start's own, and bring the window to the front.
  const crovanta::StartFilesMeeting meeting(startFiles, [&window](const QStringList& files) {
    if (window.isNull()) return;
    crovanta::RunGuarded(window, [&window, &files] { window->WMDropFiles(files); });
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
  });
  if (meeting.HandedOver()) return 0;
  // A window without a parent owns the taskbar button; the preview and About
  // windows are created with the main window as their parent and get none.
  crovanta::ConfigureApplication(application);
  TMainForm mainForm;
  window = &mainForm;
  mainForm.show();
  mainForm.WMDropFiles(startFiles);
  return QApplication::exec();
}
