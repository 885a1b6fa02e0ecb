// The JPEG reader on arbitrary bytes, by one decoder, in several bands and in
// two stages (on two threads and on one, with bands beside them): all must
// give the same picture to the byte, or fail with the same message; and no
// file may make the library ask for its coefficients otherwise than the
// stages expect, which would turn staging off for the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "imaging/formats/decode_policy.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/image_error.h"
#include "imaging/work_bitmap.h"

namespace {

struct Outcome {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rows;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

// One read under the run's policy, decoded as bands and stages say.
Outcome Read(const std::string& path, int bands, crovanta::JpegStageUse stages,
             const crovanta::DecodePolicy& run) {
  crovanta::DecodePolicy policy = run;
  policy.staging = stages;
  policy.banding.forcedBands = bands;
  policy.banding.minBandPixels = 0;
  Outcome outcome;
  try {
    crovanta::WorkBitmap picture;
    crovanta::ReadJpegFile(path, picture, policy);
    outcome.width = picture.Width();
    outcome.height = picture.Height();
    const std::size_t rowBytes =
        std::size_t(picture.Width()) * std::size_t(picture.BytesPerPixel());
    for (int y = 0; y < picture.Height(); ++y) {
      outcome.rows.insert(outcome.rows.end(), picture.ScanLine(y), picture.ScanLine(y) + rowBytes);
    }
  } catch (const crovanta::ImageError& error) {
    outcome.error = error.what();
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static crovanta::fuzz::InputFile input;
  const std::string path = input.Hold(data, size);
  using crovanta::JpegStageUse;
  const crovanta::DecodePolicy run;
  const Outcome oneDecoder = Read(path, 1, JpegStageUse::Never, run);
  if (!(oneDecoder == Read(path, 3, JpegStageUse::Never, run))) std::abort();
  if (!(oneDecoder == Read(path, 1, JpegStageUse::Always, run))) std::abort();
  if (!(oneDecoder == Read(path, 1, JpegStageUse::AlwaysOnOneThread, run))) std::abort();
  if (!(oneDecoder == Read(path, 3, JpegStageUse::Always, run))) std::abort();
  if (run.stagingFaults->Met()) std::abort();
  return 0;
}
