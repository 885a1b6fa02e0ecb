/*
 * Answers the image core from the live controls: nothing is cached, so each call sees what the
 * fields hold at that moment, and a text stored by SetNewValueText is what FieldText returns next
 * for NewValue.
 */
#include "main/main_form_adapters.h"

#include <QLineEdit>
#include <QRadioButton>

#include "desktop/desktop_services.h"
#include "main/main_form.h"

namespace {

QLineEdit* FieldEdit(const TMainForm& form, crovanta::SettingField field) {
  switch (field) {
    case crovanta::SettingField::Top: return form.TopEdit;
    case crovanta::SettingField::Bottom: return form.BottomEdit;
    case crovanta::SettingField::Left: return form.LeftEdit;
    case crovanta::SettingField::Right: return form.RightEdit;
    case crovanta::SettingField::NewValue: return form.ResizeEdit;
  }
  // A value that matches no case gets ResizeEdit, so FieldText can use the pointer without a null
  // check.
  return form.ResizeEdit;
}

}  // namespace

std::string MainFormSettings::FieldText(crovanta::SettingField field) const {
  return FieldEdit(form_, field)->text().toStdString();
}

crovanta::ResizeChoice MainFormSettings::Choice() const {
  if (form_.WidthRadio->isChecked()) return crovanta::ResizeChoice::Width;
  if (form_.HeightRadio->isChecked()) return crovanta::ResizeChoice::Height;
  return crovanta::ResizeChoice::None;
}

void MainFormSettings::SetNewValueText(const std::string& text) {
  // The form's digits-only validator limits typing, not setText.
  form_.ResizeEdit->setText(QString::fromStdString(text));
}

void MessageBoxNotifier::ShowMessage(const std::string& text) {
  crovanta::Desktop().ShowMessage(parent_, QString::fromStdString(text));
}
