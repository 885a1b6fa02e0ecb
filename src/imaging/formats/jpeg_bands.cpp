#include "imaging/formats/jpeg_bands.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <utility>

#include "imaging/files/page_memory.h"
#include "imaging/formats/read_damage.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

// What skipping a row costs beside decoding it: entropy decoding only, yet
// that is over half the work of a row of a camera's baseline file at our
// settings (measured on 24 MP photographs of 1.4 bits per pixel: 0.55).
constexpr double kSkipCost = 0.55;

// Decodes the rows up to end and forgets them.
void DropRows(OpenedJpeg& jpeg, int end) {
  if (jpeg.NextRow() >= end) return;
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(jpeg.plan.width) * 4;
  std::vector<std::uint8_t> scratch(std::size_t(stride) * kRowsPerCall);
  while (jpeg.NextRow() < end) {
    jpeg.ReadRows(RowTarget{scratch.data(), stride}, std::min(kRowsPerCall, end - jpeg.NextRow()));
  }
}

}  // namespace

struct JpegBands::Band {
  Band(int firstRow, int endRow, SpareProcessor spare)
      : first(firstRow), end(endRow), processor(std::move(spare)) {}

  const int first;
  const int end;
  SpareProcessor processor;  // given back when the band is done
  std::unique_ptr<OpenedJpeg> jpeg;
  PageMemory held;           // the band's rows, when they do not go into a picture
  RowTarget target;
  std::thread thread;
  // Guarded by the bands' mutex:
  int done = 0;  // rows finished, from first on
  std::exception_ptr failure;
  bool finished = false;
};

// The top part keeps [first, s) at full cost; the lower part entropy-decodes
// [0, s) and decodes [s, end): s - first = kSkipCost * s + end - s.
int BandSplitRow(int first, int end, int imcuRows) {
  const double balanced = (double(end) + first) / (2.0 - kSkipCost);
  const int split = static_cast<int>(std::lround(balanced / imcuRows)) * imcuRows;
  if (split <= first || split >= end) return first;
  return split;
}

bool WorthDecodingInBands(const JpegPlan& plan, const DecodePolicy& policy) {
  if (!plan.bandable || ProcessorsFor(policy) < 2) return false;
  const int split = BandSplitRow(0, plan.height, plan.imcuRows);
  return split > 0 &&
         std::int64_t{plan.height - split} * plan.width >= policy.banding.minBandPixels;
}

JpegBands::JpegBands(OpenedJpeg& top, RowTarget picture, int processorsAtWork)
    : top_(top),
      plan_(top.plan),
      picture_(picture),
      settings_(top.policy.banding),
      processors_(ProcessorsFor(top.policy)),
      processorsAtWork_(processorsAtWork),
      topEnd_(top.plan.height) {
  for (int band = 1; band < settings_.forcedBands; ++band) {
    const int split = BandSplitRow(0, topEnd_, plan_.imcuRows);
    if (split == 0) break;
    StartBand(split, SpareProcessor::None());
  }
}

JpegBands::~JpegBands() {
  stopping_ = true;
  for (const std::unique_ptr<Band>& band : bands_) band->thread.join();
}

bool JpegBands::MaySplitOff(int first, int end) const {
  return first > 0 && std::int64_t{end - first} * plan_.width >= settings_.minBandPixels;
}

int JpegBands::SplitTopBand(int next) {
  if (settings_.forcedBands != 0) return topEnd_;
  while (static_cast<int>(bands_.size()) + processorsAtWork_ < processors_) {
    const int split = BandSplitRow(next, topEnd_, plan_.imcuRows);
    if (!MaySplitOff(split, topEnd_) || split == next) break;
    SpareProcessor processor = SpareProcessor::TryTake();
    if (!processor.Taken()) break;
    StartBand(split, std::move(processor));
  }
  return topEnd_;
}

// A band that cannot have its decoder, its memory or its thread is left to
// the top band. Its decoder is made here, on the reader's thread, so that the
// band's whole cost is taken from the reader's budget before it starts.
void JpegBands::StartBand(int first, SpareProcessor processor) {
  auto band = std::make_unique<Band>(first, topEnd_, std::move(processor));
  const std::size_t rowBytes = RowBytes(plan_);
  const std::int64_t heldBytes =
      picture_.firstRow != nullptr ? 0 : std::int64_t(rowBytes) * (band->end - first);
  if (top_.KeepHeader() == nullptr || !top_.TakeFromBudget(plan_.decoderBytes + heldBytes)) return;
  band->jpeg = top_.Twin();
  if (!band->jpeg) return;
  try {
    if (picture_.firstRow != nullptr) {
      band->target = RowTarget{picture_.firstRow + picture_.stride * first, picture_.stride};
    } else {
      band->held = PageMemory(rowBytes * std::size_t(band->end - first));
      band->target = RowTarget{band->held.Data(), static_cast<std::ptrdiff_t>(rowBytes)};
    }
    bands_.reserve(bands_.size() + 1);  // so that keeping the band cannot fail once it runs
    Band& started = *band;
    // Damage a band meets is the read's, whichever thread decodes it.
    started.thread = std::thread([this, &started, damage = ReadDamage::Current()] {
      const ReadDamage::OnThread noted(damage);
      Decode(started);
    });
  } catch (const std::exception&) {
    return;
  }
  bands_.push_back(std::move(band));
  topEnd_ = first;
}

// On the band's own thread. Where the upsampler needs the rows above, the
// library decodes the MCU row above the row it skips to in full itself (it
// entropy-decodes the rest), so a band starts on its own first row with the
// context of the one-band decode; the overlap rows, decoded and dropped, are
// a margin on top of that.
void JpegBands::Decode(Band& band) {
  const SpareProcessor givenBackAtTheEnd = std::move(band.processor);
  try {
    OpenedJpeg& jpeg = *band.jpeg;
    jpeg.StartDecoding();
    const int from = std::max(0, band.first - settings_.overlapImcuRows * plan_.imcuRows);
    if (from > 0) jpeg.SkipRows(from);
    DropRows(jpeg, band.first);
    for (int done = jpeg.NextRow() - band.first; done < band.end - band.first;) {
      if (stopping_) return;
      const RowTarget rows{band.target.firstRow + band.target.stride * done, band.target.stride};
      done += jpeg.ReadRows(rows, std::min(kRowsPerCall, band.end - band.first - done));
      Publish(band, done, nullptr);
    }
  } catch (...) {
    Publish(band, band.done, std::current_exception());
  }
}

void JpegBands::Publish(Band& band, int done, std::exception_ptr failure) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    band.done = done;
    band.failure = std::move(failure);
    band.finished = band.failure != nullptr || done == band.end - band.first;
  }
  progressed_.notify_all();
}

void JpegBands::AwaitAll() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (auto band = bands_.rbegin(); band != bands_.rend(); ++band) {
    progressed_.wait(lock, [&] { return (*band)->finished; });
    if ((*band)->failure) std::rethrow_exception((*band)->failure);
  }
}

JpegBands::Band& JpegBands::BandOf(int y) {
  for (const std::unique_ptr<Band>& band : bands_) {
    if (y >= band->first && y < band->end) return *band;
  }
  return *bands_.front();  // not reached: the lower bands cover every row below the top band
}

void JpegBands::CopyRow(int y, std::uint8_t* row) {
  Band& band = BandOf(y);
  const int index = y - band.first;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    progressed_.wait(lock, [&] { return band.done > index || band.finished; });
    if (band.done <= index && band.failure) std::rethrow_exception(band.failure);
    if (band.done <= index) throw ImageError("JPEG error #" + std::to_string(JWRN_JPEG_EOF));
  }
  const std::uint8_t* held = band.target.firstRow + band.target.stride * index;
  std::copy(held, held + band.target.stride, row);
}

}  // namespace crovanta
