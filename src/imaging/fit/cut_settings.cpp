/*
 * Turns setting texts into whole numbers and keeps a copy of the settings. CutSettings takes the
 * choice and the texts from its owner once, when it is constructed, so later changes there do not
 * reach it; a filled-in value goes into the copy and is noted in filledIn_.
 */
#include "imaging/fit/cut_settings.h"

#include <charconv>

namespace crovanta {

std::int32_t ParseWholeNumber(std::string_view text) {
  // An explicit "+" sign is a whole number too; from_chars alone does not take it.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number that fits 32 bits: "12px", " 5" and "99999999999" give 0,
  // which as an edge amount cuts nothing.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

EdgeAmounts ReadEdgeAmounts(const SettingsSource& settings) {
  return EdgeAmounts{ParseWholeNumber(settings.FieldText(SettingField::Top)),
                     ParseWholeNumber(settings.FieldText(SettingField::Bottom)),
                     ParseWholeNumber(settings.FieldText(SettingField::Left)),
                     ParseWholeNumber(settings.FieldText(SettingField::Right))};
}

namespace {

constexpr std::array kFields{SettingField::Top, SettingField::Bottom, SettingField::Left,
                             SettingField::Right, SettingField::NewValue};

}  // namespace

CutSettings::CutSettings(const SettingsSource& owner) : choice_(owner.Choice()) {
  static_assert(kFields.size() == kFieldCount);
  for (const SettingField field : kFields) texts_[std::size_t(field)] = owner.FieldText(field);
}

std::string CutSettings::FieldText(SettingField field) const { return texts_[std::size_t(field)]; }

void CutSettings::SetNewValueText(const std::string& text) {
  texts_[std::size_t(SettingField::NewValue)] = text;
  filledIn_ = text;
}

// True in the state in which ReadNewValue would write the current side into the empty field.
bool CutSettings::MayFillIn() const {
  return choice_ != ResizeChoice::None && texts_[std::size_t(SettingField::NewValue)].empty();
}

}  // namespace crovanta
