// A whole BMP batch as "Execute" runs it: read, cut, fit and write every file
// of a folder, in files per second. Two runs: scaled to a new width (the
// scaler's path) and cut only (read and write at the kept size).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "imaging/batch/batch_run.h"
#include "imaging/formats/bmp_file.h"
#include "imaging/work_bitmap.h"

namespace crovanta {
namespace {

namespace fs = std::filesystem;

// The benchmark loop multiplies by these same constants to report its rates, so a change here
// keeps the files written and the figures shown in step.
constexpr int kFiles = 8;
constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

class FixedSettings : public SettingsSource {
 public:
  explicit FixedSettings(std::string newValue) : newValue_(std::move(newValue)) {}
  // Every field but NewValue answers "10", so both runs ask for the same cuts and differ only in
  // the scaling.
  std::string FieldText(SettingField field) const override {
    return field == SettingField::NewValue ? newValue_ : "10";
  }
  ResizeChoice Choice() const override {
    // The text alone picks the path: "800" asks for scaling by width, and an empty text for no
    // resizing.
    return newValue_.empty() ? ResizeChoice::None : ResizeChoice::Width;
  }
  void SetNewValueText(const std::string& text) override { newValue_ = text; }

 private:
  std::string newValue_;
};

class SilentNotifier : public Notifier {
 public:
  void ShowMessage(const std::string&) override {}
};

// A folder of 24-bit BMP sources, removed at exit.
class SourceFolder {
 public:
  // The random suffix gives each process its own folder, so two benchmarks running at once do not
  // delete each other's sources.
  SourceFolder() : path_(fs::temp_directory_path() / ("crovanta-batch-bench-" + std::to_string(std::random_device{}()))) {
    fs::create_directories(path_);
    WorkBitmap picture;
    // The pixels can start undefined because the loop below fills all kWidth * 3 bytes of every
    // row.
    picture.Reset(kWidth, kHeight, PixelFormat::Bgr24, InitialPixels::Undefined);
    // A fixed seed gives the same noise in every run, so timings of different runs compare like
    // with like.
    std::mt19937 random(1);
    for (int y = 0; y < kHeight; ++y) {
      for (int i = 0; i < kWidth * 3; ++i) picture.ScanLine(y)[i] = std::uint8_t(random());
    }
    for (int i = 0; i < kFiles; ++i) {
      entries_.push_back((path_ / ("photo" + std::to_string(i) + ".bmp")).string());
      SaveBitmapFile(picture, entries_.back());
    }
  }
  ~SourceFolder() {
    // The overload with an error code does not throw on a failed removal, which in a destructor
    // would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::vector<std::string>& Entries() const { return entries_; }

 private:
  fs::path path_;
  std::vector<std::string> entries_;
};

const SourceFolder& Sources() {
  // Built on the first call and destroyed at exit, which removes the folder. RunBench calls this
  // before its timed loop, so writing the sources is not measured.
  static const SourceFolder folder;
  return folder;
}

void RunBench(benchmark::State& state, const std::string& newValue) {
  const auto& entries = Sources().Entries();
  SilentNotifier notifier;
  for (auto _ : state) {
    // Made afresh for each iteration, since SetNewValueText can overwrite the width and would
    // carry it into the next batch.
    FixedSettings settings(newValue);
    benchmark::DoNotOptimize(RunBatch(entries, settings, notifier).written);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
  // Counts source pixels only, without file headers or output: 8 x 1600 x 1200 x 3 = 46,080,000
  // bytes per iteration.
  state.SetBytesProcessed(state.iterations() * kFiles * std::int64_t{kWidth} * kHeight * 3);
  state.SetLabel(std::to_string(kFiles) + " BMP files " + std::to_string(kWidth) + "x" +
                 std::to_string(kHeight) + ", 24 bits");
}

void BM_BmpBatchScaledToWidth800(benchmark::State& state) { RunBench(state, "800"); }
void BM_BmpBatchCutOnly(benchmark::State& state) { RunBench(state, ""); }

// Real time makes the rates per second of wall clock, which includes waiting for the disk and work
// done on other threads.
BENCHMARK(BM_BmpBatchScaledToWidth800)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BmpBatchCutOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace crovanta

BENCHMARK_MAIN();
