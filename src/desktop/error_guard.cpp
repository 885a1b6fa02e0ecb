#include "desktop/error_guard.h"

#include "desktop/desktop_services.h"

namespace crovanta {

QString ErrorBoxText(const QString& errorText) {
  if (errorText.isEmpty() || errorText.back().unicode() <= u'.') return errorText;
  return errorText + u'.';
}

void ShowErrorBox(QWidget* parent, const QString& errorText) noexcept {
  try {
    Desktop().ShowError(parent, ErrorBoxText(errorText));
  } catch (...) {
    // Nothing is left to tell the user with; the event loop must not see it.
  }
}

void ShowErrorBox(QWidget* parent, const std::exception& error) noexcept {
  try {
    ShowErrorBox(parent, QString::fromUtf8(error.what()));
  } catch (...) {
  }
}

}  // namespace crovanta
