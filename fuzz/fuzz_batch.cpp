// The whole way of one file through "Execute": read, cut, scale and write.
// The first bytes of an input are the settings (fuzz_settings.h), the rest
// the source file. Any outcome but a result or an ImageError is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz_input.h"
#include "fuzz_settings.h"
#include "imaging/batch/batch_driver.h"
#include "imaging/image_error.h"

namespace crovanta::fuzz {
namespace {

class QuietNotifier : public Notifier {
 public:
  void ShowMessage(const std::string&) override {}
};

// A folder of this process in the temporary folder (scripts/fuzz.sh makes
// that one of the build's) with one name per kind, each a link to the input.
class SourceLinks {
 public:
  explicit SourceLinks(const std::string& inputPath) {
    std::error_code error;
    folder_ = std::filesystem::temp_directory_path() / ("crovanta-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_ / "out");
    for (const char* kind : kKinds) {
      std::filesystem::create_symlink(inputPath, folder_ / (std::string("source") + kind), error);
    }
  }
  // Gone when the program ends, so that replays in the tests leave nothing.
  ~SourceLinks() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  SourceLinks(const SourceLinks&) = delete;
  SourceLinks& operator=(const SourceLinks&) = delete;

  std::string Source(const char* kind) const { return (folder_ / (std::string("source") + kind)).string(); }
  std::string Out() const { return (folder_ / "out").string(); }

 private:
  std::filesystem::path folder_;
};

}  // namespace
}  // namespace crovanta::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace crovanta;
  using namespace crovanta::fuzz;
  if (size < kSettingsBytes) return 0;
  static InputFile input;
  const std::string inputPath = input.Hold(data + kSettingsBytes, size - kSettingsBytes);
  static const SourceLinks links(inputPath);
  const FuzzSettings fuzzSettings = SettingsFrom(data);
  FixedSettings settings(fuzzSettings);
  QuietNotifier notifier;
  BatchOptions options;
  options.outputFolder = links.Out();
  options.format = fuzzSettings.format;
  try {
    RunBatchNotifying({links.Source(fuzzSettings.kind)}, settings, notifier, {options});
  } catch (const ImageError&) {
    // A refused file or a failed write is a result like any other.
  }
  return 0;
}
