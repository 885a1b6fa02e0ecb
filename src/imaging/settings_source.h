#pragma once
// The cut-and-fit settings as the texts the user typed. The main window answers
// with its controls, crovanta-batch with its options.
#include <string>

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

}  // namespace crovanta
