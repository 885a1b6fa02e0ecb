#pragma once
// The edge amounts of a cut, read from the texts of the settings.
#include <cstdint>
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

}  // namespace crovanta
