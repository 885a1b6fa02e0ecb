/*
 * Stands in for the window behind SettingsSource. A map holds field texts and a member holds the
 * choice; tests set them, and code under test reads them through the overrides.
 */
#pragma once
// The main window's fields, as the tests set them: unset fields read "0".
#include <map>
#include <string>

#include "imaging/settings_source.h"

namespace crovanta::testing {

class FieldSettings : public SettingsSource {
 public:
  std::string FieldText(SettingField field) const override {
    const auto found = fields.find(field);
    return found == fields.end() ? "0" : found->second;
  }
  ResizeChoice Choice() const override { return choice; }
  // Writes the same entry as Resize, so a test can read back what was stored.
  void SetNewValueText(const std::string& text) override { fields[SettingField::NewValue] = text; }

  // Returns the object so calls can be chained; other fields keep their values.
  FieldSettings& Edges(int top, int bottom, int left, int right) {
    fields[SettingField::Top] = std::to_string(top);
    fields[SettingField::Bottom] = std::to_string(bottom);
    fields[SettingField::Left] = std::to_string(left);
    fields[SettingField::Right] = std::to_string(right);
    return *this;
  }
  FieldSettings& Resize(ResizeChoice newChoice, const std::string& newValue) {
    choice = newChoice;
    fields[SettingField::NewValue] = newValue;
    return *this;
  }

  std::map<SettingField, std::string> fields;
  ResizeChoice choice = ResizeChoice::None;
};

}  // namespace crovanta::testing
