#pragma once
// The guard around every handler: Qt cannot carry an exception through its
// event loop, so whatever a handler's work throws ends that work and is shown
// in the application's error box.
#include <QString>
#include <exception>
#include <utility>

class QWidget;

namespace crovanta {

// The error's text with a full stop added, unless it already ends in a
// character whose code is 46 (the full stop) or lower.
QString ErrorBoxText(const QString& errorText);

// Shows ErrorBoxText(errorText) in the error box; never throws.
void ShowErrorBox(QWidget* parent, const QString& errorText) noexcept;
void ShowErrorBox(QWidget* parent, const std::exception& error) noexcept;

// Runs work; an exception it throws is shown in the error box over parent and
// goes no further. Guards inside work have been undone by the time the box shows.
template <class Work>
void RunGuarded(QWidget* parent, Work&& work) noexcept {
  try {
    std::forward<Work>(work)();
  } catch (const std::exception& error) {
    ShowErrorBox(parent, error);
  } catch (...) {
    ShowErrorBox(parent, QStringLiteral("Unknown error"));
  }
}

}  // namespace crovanta
