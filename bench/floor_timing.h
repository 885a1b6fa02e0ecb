#pragma once
// The floor of the streaming benches (the codec work alone, row by row) and
// how they time and report ours against it: wall and processor time per
// picture, rounds taken in turns, the median ratio shown.
#include <functional>
#include <string>
#include <vector>

#include "imaging/settings_source.h"
#include "imaging/work_bitmap.h"

namespace crovanta::bench {

inline constexpr int kFiles = 8;

// Cut 10, 20, 30, 40 and scaled to 1920 wide.
class BenchSettings : public SettingsSource {
 public:
  std::string FieldText(SettingField field) const override {
    switch (field) {
      case SettingField::Top: return "10";
      case SettingField::Bottom: return "20";
      case SettingField::Left: return "30";
      case SettingField::Right: return "40";
      case SettingField::NewValue: break;
    }
    return "1920";
  }
  ResizeChoice Choice() const override { return ResizeChoice::Width; }
  void SetNewValueText(const std::string&) override {}
};

// Our reader's settings, row by row into one reused buffer.
void DecodeJpegRows(const std::string& path);
void DecodePngRows(const std::string& path);
// What our whole path makes of path, in 24 bits, for the floor's writer.
WorkBitmap ResultPixels(const std::string& path);

struct Cost {
  double seconds = 0;     // wall time
  double cpuSeconds = 0;  // processor time of the whole process
};

Cost Measure(const std::function<void()>& work);
double Median(std::vector<double> values);
double Best(const std::vector<double>& values);

struct Series {
  explicit Series(std::string seriesName) : name(std::move(seriesName)) {}

  std::string name;
  std::vector<double> seconds;     // wall time per picture, one per round
  std::vector<double> cpuSeconds;  // processor time per picture, one per round
  double peakMegabytes = 0;

  void Add(const Cost& cost, int pictures) {
    seconds.push_back(cost.seconds / pictures);
    cpuSeconds.push_back(cost.cpuSeconds / pictures);
  }
};

double MedianRatio(const std::vector<double>& ours, const std::vector<double>& floor);
void Report(const std::string& title, const Series& floor, const std::vector<Series>& ours);

// The cuts and width crovanta-batch is run with: those of BenchSettings.
inline const std::vector<std::string> kCutAndWidth = {"--top=10", "--bottom=20", "--left=30",
                                                      "--right=40", "--width=1920"};

using Decode = void (*)(const std::string&);
using Save = void (*)(const WorkBitmap&, const std::string&);

// Eight files through crovanta-batch --jobs 1 and 2 against the floor: each
// file decoded by `decode` and its result, made beforehand, written by `save`.
void EightFilesAgainstTheFloor(const std::string& title, const std::string& floorName,
                               const std::vector<std::string>& files, Decode decode, Save save,
                               const std::string& resultPath, const std::string& outFolder, int rounds);

// Eight distinct files made from the inputs, so results do not replace each other.
std::vector<std::string> EightFiles(const std::vector<std::string>& inputs, const std::string& folder,
                                    const std::string& extension);
void PrintLoad(const char* when);

}  // namespace crovanta::bench
