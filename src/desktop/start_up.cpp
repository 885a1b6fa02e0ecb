#include "desktop/start_up.h"

#include <QApplication>
#include <QIcon>

#include "desktop/app_title.h"
#include "resources/pictures.h"

namespace crovanta {

void ConfigureApplication(QApplication& application) {
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  // The product icon is every window's icon.
  QApplication::setWindowIcon(QIcon(QString::fromLatin1(pictures::kProductIcon)));
  // The installed desktop entry (without ".desktop"): the desktop shows its
  // name and icon for our windows and groups them under it.
  QGuiApplication::setDesktopFileName(QStringLiteral("example.balvorn.Crovanta"));
  // Owned windows (preview, About) have a parent, so the main window is the
  // last one that counts: closing it ends the message loop.
  application.setQuitOnLastWindowClosed(true);
}

}  // namespace crovanta
