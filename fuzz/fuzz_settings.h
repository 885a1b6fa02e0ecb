#pragma once
// The settings of one batch input, taken from its first bytes: the source's
// kind, the written format, the four edges and the resize choice. Edges and
// new values stay small, so the fuzzer spends its time on the files.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "imaging/batch/batch_run.h"
#include "imaging/fit/cut_settings.h"

namespace crovanta::fuzz {

inline constexpr const char* kKinds[] = {".bmp", ".png", ".jpg", ".gif"};
inline constexpr std::size_t kSettingsBytes = 8;

struct FuzzSettings {
  const char* kind = ".bmp";
  std::optional<ResultFormat> format;
  int edges[4] = {};  // top, bottom, left, right; -8 to 23
  ResizeChoice choice = ResizeChoice::None;
  std::string newValue;  // "" or 1 to 512
};

inline FuzzSettings SettingsFrom(const std::uint8_t* bytes) {
  FuzzSettings settings;
  settings.kind = kKinds[bytes[0] % 4];
  if (bytes[1] % 4 != 3) settings.format = static_cast<ResultFormat>(bytes[1] % 4);
  for (int i = 0; i < 4; ++i) settings.edges[i] = bytes[2 + i] % 32 - 8;
  settings.choice = static_cast<ResizeChoice>(bytes[6] % 3);
  if (bytes[7] != 0) settings.newValue = std::to_string(bytes[7] * 2);
  return settings;
}

class FixedSettings : public SettingsSource {
 public:
  explicit FixedSettings(const FuzzSettings& settings) : settings_(settings) {}
  std::string FieldText(SettingField field) const override {
    switch (field) {
      case SettingField::Top: return std::to_string(settings_.edges[0]);
      case SettingField::Bottom: return std::to_string(settings_.edges[1]);
      case SettingField::Left: return std::to_string(settings_.edges[2]);
      case SettingField::Right: return std::to_string(settings_.edges[3]);
      case SettingField::NewValue: return settings_.newValue;
    }
    return "";
  }
  ResizeChoice Choice() const override { return settings_.choice; }
  void SetNewValueText(const std::string& text) override { settings_.newValue = text; }

 private:
  FuzzSettings settings_;
};

}  // namespace crovanta::fuzz
