#pragma once
// A stand-in for the desktop: it records every box and browser launch and
// answers the open-file dialog from a queue, so window tests need no user.
#include <QList>
#include <QStringList>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "desktop/desktop_services.h"

namespace crovanta::testing {

class DesktopStandIn : public DesktopServices {
 public:
  DesktopStandIn() : installed_(*this) {}

  void ShowMessage(QWidget*, const QString& text) override {
    messages.push_back(text);
    if (onBox) onBox();
  }
  void ShowError(QWidget*, const QString& text) override {
    errors.push_back(text);
    if (onBox) onBox();
  }
  QStringList ChooseFilesToOpen(QWidget*, const QList<FileFilter>& filters) override {
    ++dialogRuns;
    lastFilters = filters;
    if (fileChoices.empty()) return {};
    QStringList chosen = fileChoices.front();
    fileChoices.pop_front();
    return chosen;
  }
  void OpenWebAddress(const std::string& address) override { openedAddresses.push_back(address); }

  QStringList messages;
  QStringList errors;
  int dialogRuns = 0;
  QList<FileFilter> lastFilters;
  std::deque<QStringList> fileChoices;  // one answer per dialog run; none means cancel
  std::vector<std::string> openedAddresses;
  std::function<void()> onBox;  // runs while a box would be on screen

 private:
  ScopedDesktopServices installed_;
};

}  // namespace crovanta::testing
