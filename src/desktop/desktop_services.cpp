/*
 * Provides the message boxes, the open-file dialog and the browser call behind the DesktopServices
 * interface. Desktop() follows one pointer, which starts at the real services and which
 * ScopedDesktopServices redirects for its lifetime. The real services build each box or dialog
 * with the Make functions and then run it modally. The pointer has no lock, so swapping and use
 * belong on one thread.
 */
#include "desktop/desktop_services.h"

#include <QFileDialog>
#include <QMessageBox>

#include "desktop/app_title.h"
#include "extensioninfo/open_url_in_browser.h"

namespace crovanta {
namespace {

std::unique_ptr<QMessageBox> MakeBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  auto box = std::make_unique<QMessageBox>(icon, QString::fromLatin1(kApplicationTitle), text,
                                           QMessageBox::Ok, parent);
  // Paths and error texts are shown as they are, never as markup.
  box->setTextFormat(Qt::PlainText);
  return box;
}

// Each entry becomes "shown (patterns)"; with the details hidden the dialog
// shows only the text before the last parentheses, while matching on the
// patterns inside them.
QStringList QtNameFilters(const QList<FileFilter>& filters) {
  // A filter shown as "Pictures" with *.jpg and *.jpeg becomes "Pictures (*.jpg *.jpeg)".
  QStringList nameFilters;
  for (const FileFilter& filter : filters)
    nameFilters << filter.shown + QStringLiteral(" (") + filter.patterns.join(u' ') + u')';
  return nameFilters;
}

class QtDesktopServices final : public DesktopServices {
 public:
  void ShowMessage(QWidget* parent, const QString& text) override {
    // exec() returns once the box is closed; the temporary pointer then deletes the box at the end
    // of this statement, without waiting for the parent to do so.
    MakeMessageBox(parent, text)->exec();
  }
  void ShowError(QWidget* parent, const QString& text) override {
    MakeErrorBox(parent, text)->exec();
  }
  QStringList ChooseFilesToOpen(QWidget* parent, const QList<FileFilter>& filters) override {
    const auto dialog = MakeOpenFileDialog(parent, filters);
    if (dialog->exec() != QDialog::Accepted) return {};
    return dialog->selectedFiles();
  }
  void OpenWebAddress(const std::string& address) override { OpenUrlInBrowser(address); }
};

QtDesktopServices realServices;
DesktopServices* currentServices = &realServices;

}  // namespace

DesktopServices& Desktop() { return *currentServices; }

ScopedDesktopServices::ScopedDesktopServices(DesktopServices& standIn)
    : previous_(currentServices) {
  currentServices = &standIn;
}

ScopedDesktopServices::~ScopedDesktopServices() { currentServices = previous_; }

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text) {
  return MakeBox(parent, QMessageBox::NoIcon, text);
}

std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const QString& text) {
  return MakeBox(parent, QMessageBox::Critical, text);
}

std::unique_ptr<QFileDialog> MakeOpenFileDialog(QWidget* parent, const QList<FileFilter>& filters) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  // ExistingFiles lets the user pick several files at once, so selectedFiles() may hold more than
  // one path.
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  dialog->setNameFilters(QtNameFilters(filters));
  return dialog;
}

}  // namespace crovanta
