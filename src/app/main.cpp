// The program's entry point: the application, its title, the main window and
// the message loop until that window closes. No command line, no settings.
#include <QApplication>

#include "desktop/start_up.h"
#include "imaging/interruption.h"
#include "main/main_form.h"

int main(int argc, char** argv) {
  crovanta::InstallInterruptionHandlers();
  QApplication application(argc, argv);
  // A window without a parent owns the taskbar button; the preview and About
  // windows are created with the main window as their parent and get none.
  crovanta::ConfigureApplication(application);
  TMainForm mainForm;
  mainForm.show();
  return QApplication::exec();
}
