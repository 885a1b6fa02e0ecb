#pragma once
// The main window as the image core's settings source and notifier: the edge
// and resize settings are the texts of its controls, and the core's messages
// appear in the application's plain message box over the window.
#include <string>

#include "imaging/notifier.h"
#include "imaging/settings_source.h"

class QWidget;
class TMainForm;

class MainFormSettings final : public crovanta::SettingsSource {
 public:
  explicit MainFormSettings(TMainForm& form) : form_(form) {}
  std::string FieldText(crovanta::SettingField field) const override;
  crovanta::ResizeChoice Choice() const override;
  void SetNewValueText(const std::string& text) override;

 private:
  TMainForm& form_;
};

class MessageBoxNotifier final : public crovanta::Notifier {
 public:
  explicit MessageBoxNotifier(QWidget* parent) : parent_(parent) {}
  void ShowMessage(const std::string& text) override;

 private:
  QWidget* parent_;
};
