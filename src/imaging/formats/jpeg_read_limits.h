#pragma once
// Bounds on what one JPEG file may ask of the decoder: the memory of its
// coefficient buffers, and the work of its scans.
#include <cstdint>

#include "imaging/formats/jpeg_error_trap.h"

namespace crovanta {

// The decoder's own buffers for the file whose header cinfo has read, with
// its output settings applied: a progressive or multi-scan file keeps every
// coefficient of the picture until its last scan.
std::int64_t JpegDecoderBytes(const jpeg_decompress_struct& cinfo);

// Makes the decoder's allocations fail past allowance bytes.
void LimitJpegMemory(jpeg_decompress_struct& cinfo, std::int64_t allowance);

// Counts the blocks that each scan makes the decoder visit. A scan without
// data still costs a visit of every block it covers, so a file with a great
// many scans keeps the decoder busy for minutes; past kMaxScanPasses visits of
// each block of the picture, the read ends with "too many scans". No encoder
// writes more than a dozen or so scans of each component.
class JpegWorkLimit {
 public:
  static constexpr int kMaxScanPasses = 64;

  explicit JpegWorkLimit(JpegErrorTrap& trap) : trap_(&trap) {}
  // To a created decompressor that has not read its header yet.
  void AttachTo(jpeg_decompress_struct& cinfo);
  JpegWorkLimit(const JpegWorkLimit&) = delete;
  JpegWorkLimit& operator=(const JpegWorkLimit&) = delete;

 private:
  static void OnProgress(j_common_ptr cinfo);

  jpeg_progress_mgr manager_{};  // first, so libjpeg's pointer to it is a pointer to the limit
  JpegErrorTrap* trap_;
  int countedScan_ = 0;
  std::int64_t blocksVisited_ = 0;
};

}  // namespace crovanta
