#pragma once
// How the pictures of one run are decoded: whether a JPEG's entropy decoding
// may move to a processor of its own (jpeg_stages.h), whether and how the
// picture is cut into bands (jpeg_bands.h), from what size either pays, and
// how many processors one read may keep busy. A value: each run ("Execute",
// crovanta-batch, a test, a bench) passes its own down to the readers. The one
// fact no run chooses is whether this process's library decodes in stages
// exactly (StagingSoundInThisProcess, jpeg_stages.h), checked once and only
// read afterwards.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/formats/row_source.h"
#include "imaging/work_bitmap.h"

namespace crovanta {

struct FileKindEntry;

enum class JpegStageUse {
  WhenIdle,  // when a processor is idle and the picture is large enough
  Never,
  Always,             // tests: whatever the size and the other processors
  AlwaysOnOneThread,  // tests: the same, with the entropy decoding on the caller's thread
};

// From what size staging pays for its second thread and its ring: narrower or
// shorter, it costs 1.4-2.8 x one decoder's processor time, so splitting the
// work in two cannot win it back (bench/README.md, stream_bench thresholds).
struct StagingThresholds {
  std::int64_t minPixels = std::int64_t{1} << 20;
  int minImcuRows = 32;
  int minWidth = 256;
};

struct JpegBandSettings {
  // Bands a bandable picture is cut into at the start whatever the other
  // processors do; 0: as the idle processors allow.
  int forcedBands = 0;
  // A lower band of fewer pixels costs more in starting than it saves.
  std::int64_t minBandPixels = std::int64_t{1} << 20;
  // MCU rows decoded and dropped above each lower band, beyond the one the
  // library decodes itself. Tests set -1 to see a band start one MCU row
  // late, its first rows never decoded.
  int overlapImcuRows = 0;
};

// Tests: the library's requests for coefficients made to arrive otherwise, as
// a library that works otherwise would make them.
enum class JpegRequestDistortion {
  None,
  ComponentsSwapped,   // the first two components' arrays asked for in the other order
  OneBlockWider,       // an array one block wider than the frame's
  SampleArray,         // a sample array, as for a lossless frame
  RowSkippedHalfway,   // the entropy side asking for a row past the next, at the third row
};

// What the reads of one run have learnt: a library met asking for
// coefficients otherwise than staging expects turns staging off for the rest
// of the run. Shared by every copy of the run's policy.
class StagingFaults {
 public:
  void Record() { met_.store(true); }
  bool Met() const { return met_.load(); }

 private:
  std::atomic<bool> met_{false};
};

struct DecodePolicy {
  JpegStageUse staging = JpegStageUse::WhenIdle;
  StagingThresholds stagingFrom;
  JpegBandSettings banding;
  // Processors one read may keep busy at once; 0: as many as the machine has.
  int processors = 0;
  JpegRequestDistortion requests = JpegRequestDistortion::None;
  std::shared_ptr<StagingFaults> stagingFaults = std::make_shared<StagingFaults>();
};

// The processors a read under policy may keep busy.
int ProcessorsFor(const DecodePolicy& policy);

// A JPEG decoded as it was before bands and stages: one decoder, one thread.
DecodePolicy OneDecoderPolicy();

// The whole picture, or the rows, of a file of this kind, read under policy.
// A kind whose table entry has no reader under a policy reads as it always does.
void ReadOfKindUnder(const FileKindEntry& kind, const std::string& path, WorkBitmap& bitmap,
                     const DecodePolicy& policy);
std::unique_ptr<RowSource> OpenRowsOfKindUnder(const FileKindEntry& kind, const std::string& path,
                                               const DecodePolicy& policy);

}  // namespace crovanta
