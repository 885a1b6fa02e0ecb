#include "desktop/start_up.h"

#include <QApplication>

#include "desktop/app_title.h"

namespace crovanta {

void ConfigureApplication(QApplication& application) {
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  // Owned windows (preview, About) have a parent, so the main window is the
  // last one that counts: closing it ends the message loop.
  application.setQuitOnLastWindowClosed(true);
}

}  // namespace crovanta
