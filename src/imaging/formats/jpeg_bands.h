#pragma once
// One large JPEG decoded by several processors at once. The picture is cut
// into bands of whole MCU rows; the top band is decoded by the reader's own
// decoder, each lower band by a decoder of its own on a thread of its own, a
// twin of the reader's (the same open file, the header the reader's decoder
// read; jpeg_decoder.h), which skips the rows above its band: over whole MCU
// rows the library then only entropy-decodes them, except the last MCU row
// above the band, which it decodes in full so that the upsampler has the
// context of the one-band decode. The result is the one-band picture to the
// byte (tests/imaging/formats/jpeg_parallel_decode_test.cpp).
//
// Lower bands are split off the top band's remaining rows while it decodes,
// whenever a processor is idle (processor_share.h): beyond the one that the
// top band's entropy decoding may have taken at the start (jpeg_stages.h),
// and for the last file of a batch, whose processors come free only later.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "imaging/formats/jpeg_decoder.h"
#include "imaging/processor_share.h"

namespace crovanta {

// Where a split of the rows [first, end) starts the lower band: a whole
// number of MCU rows, chosen so that both halves take about as long, the
// lower one also entropy-decoding everything above it. first when the rows
// are too few to split.
int BandSplitRow(int first, int end, int imcuRows);

// Whether a picture of this plan would be split at all under policy, given
// more than one processor: large enough for a lower band worth its start.
bool WorthDecodingInBands(const JpegPlan& plan, const DecodePolicy& policy);

class JpegBands {
 public:
  // The lower bands of top's picture, top itself decoding the top band, as
  // top's decode policy says. Their
  // rows go into picture (whole-picture read) or, when picture has no rows,
  // into buffers held until the caller copies them (row source). The bands'
  // decoders and held rows are taken from top's read budget.
  // processorsAtWork: those the top band's decoding keeps busy already.
  JpegBands(OpenedJpeg& top, RowTarget picture, int processorsAtWork = 1);
  // Stops and waits for the band decoders that still run.
  ~JpegBands();
  JpegBands(const JpegBands&) = delete;
  JpegBands& operator=(const JpegBands&) = delete;

  // Before the top band decodes row next: splits a lower band off its
  // remaining rows when a processor is idle. Where the top band now ends.
  int SplitTopBand(int next);
  int TopBandEnd() const { return topEnd_; }

  // Waits for every lower band and raises the error of the highest band that
  // failed: the one a single decoder would have met first.
  void AwaitAll();
  // Row y of a lower band (row source), once decoded; raises its band's error.
  void CopyRow(int y, std::uint8_t* row);

 private:
  struct Band;
  void StartBand(int first, SpareProcessor processor);
  bool MaySplitOff(int first, int end) const;
  void Decode(Band& band);
  // Hands on the band's progress: rows done, or the error that ended it.
  void Publish(Band& band, int done, std::exception_ptr failure);
  Band& BandOf(int y);

  OpenedJpeg& top_;
  const JpegPlan plan_;
  const RowTarget picture_;
  const JpegBandSettings settings_;
  const int processors_;
  const int processorsAtWork_;
  int topEnd_;
  std::vector<std::unique_ptr<Band>> bands_;  // lowest first: each split comes above the last

  std::mutex mutex_;
  std::condition_variable progressed_;
  std::atomic<bool> stopping_{false};
};

}  // namespace crovanta
