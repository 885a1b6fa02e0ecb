// The program's entry point: the application, its title, the main window and
// the message loop until that window closes. Files named on the command line
// are listed as if they had been dropped on the window. No settings.
#include <QApplication>
#include <QDir>

#include "desktop/shell_names.h"
#include "desktop/start_up.h"
#include "imaging/files/interruption.h"
#include "main/main_form.h"

int main(int argc, char** argv) {
  crovanta::InstallInterruptionHandlers();
  QApplication application(argc, argv);
  // A window without a parent owns the taskbar button; the preview and About
  // windows are created with the main window as their parent and get none.
  crovanta::ConfigureApplication(application);
  TMainForm mainForm;
  mainForm.show();
  mainForm.WMDropFiles(crovanta::StartFileNames(QApplication::arguments(), QDir::currentPath()));
  return QApplication::exec();
}
