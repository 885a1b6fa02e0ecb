#pragma once
// The settings of a cut as values: the edge amounts read from the texts of the
// settings, and the whole set of texts held by one job of a batch.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/settings_source.h"

namespace crovanta {

// The four edge amounts of one call, each a signed 32-bit whole number of pixels.
struct EdgeAmounts {
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  std::int32_t left = 0;
  std::int32_t right = 0;
};

// A text that is not a decimal whole number within the signed 32-bit range
// (empty, not a number, too large) counts as 0.
std::int32_t ParseWholeNumber(std::string_view text);

EdgeAmounts ReadEdgeAmounts(const SettingsSource& settings);

// The settings as their owner (the window's controls, the command line) held
// them when they were read, on the owner's thread, for a job that runs
// elsewhere. A "New value" filled in by cut and fit stays in the value and is
// handed back with the job's outcome; the owner takes it over in the job's turn.
class CutSettings final : public SettingsSource {
 public:
  CutSettings() = default;
  explicit CutSettings(const SettingsSource& owner);

  std::string FieldText(SettingField field) const override;
  ResizeChoice Choice() const override { return choice_; }
  void SetNewValueText(const std::string& text) override;

  // The "New value" this value was given by cut and fit, if it was.
  const std::optional<std::string>& FilledIn() const { return filledIn_; }
  // Whether a job under these settings may fill in "New value" for those after it.
  bool MayFillIn() const;

 private:
  static constexpr std::size_t kFieldCount = 5;
  std::array<std::string, kFieldCount> texts_;
  ResizeChoice choice_ = ResizeChoice::None;
  std::optional<std::string> filledIn_;
};

}  // namespace crovanta
