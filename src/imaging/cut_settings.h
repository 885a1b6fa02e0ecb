#pragma once
// How the image core meets its user: it reads the cut-and-fit settings as the
// texts the user typed (SettingsSource) and reports the conditions the user must
// know of (Notifier). The main window answers both with its controls and message
// boxes, crovanta-batch with its options and standard error.
#include <cstdint>
#include <string>
#include <string_view>

namespace crovanta {

enum class ResizeChoice { None, Width, Height };
enum class SettingField { Top, Bottom, Left, Right, NewValue };

class SettingsSource {
 public:
  virtual ~SettingsSource() = default;
  // The text of a field as the user left it ("0" at start for the edges).
  virtual std::string FieldText(SettingField field) const = 0;
  virtual ResizeChoice Choice() const = 0;
  // Cut and fit writes the cut size into an empty "New value" field; it stays for later calls.
  virtual void SetNewValueText(const std::string& text) = 0;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  // A modal message with an OK button in the window; one line on standard error in the CLI.
  virtual void ShowMessage(const std::string& text) = 0;
};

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
