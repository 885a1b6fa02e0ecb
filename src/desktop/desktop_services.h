#pragma once
// What the windows ask of the desktop: message boxes, the open-file dialog and
// the web browser. The windows reach them only through Desktop(), so tests can
// install a stand-in that answers instead of a user.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace crovanta {

// One entry of the open-file dialog's filter: the text the user sees and the
// name patterns it stands for ("*.jpg", "*.jpeg").
struct FileFilter {
  QString shown;
  QStringList patterns;
};

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // A plain modal box with an OK button and the application title.
  virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
  // The application's error box: error icon, OK, the application title.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // Full paths of the chosen files in the dialog's order; empty when cancelled.
  virtual QStringList ChooseFilesToOpen(QWidget* parent, const QList<FileFilter>& filters) = 0;
  // Opens a complete web address in the user's browser; failures are silent.
  virtual void OpenWebAddress(const std::string& address) = 0;
};

// The services in use: the real ones unless a stand-in is installed.
DesktopServices& Desktop();

// Installs a stand-in for the lifetime of this object and puts back what was
// installed before.
class ScopedDesktopServices {
 public:
  explicit ScopedDesktopServices(DesktopServices& standIn);
  ~ScopedDesktopServices();
  ScopedDesktopServices(const ScopedDesktopServices&) = delete;
  ScopedDesktopServices& operator=(const ScopedDesktopServices&) = delete;

 private:
  DesktopServices* previous_;
};

// The real boxes and dialog as they are shown, built apart from showing them
// so that their settings can be checked without a user.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text);
std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const QString& text);
std::unique_ptr<QFileDialog> MakeOpenFileDialog(QWidget* parent, const QList<FileFilter>& filters);

}  // namespace crovanta
