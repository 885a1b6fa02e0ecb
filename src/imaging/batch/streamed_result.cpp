#include "imaging/batch/streamed_result.h"

#include <exception>
#include <optional>
#include <vector>

#include "imaging/fit/cut_and_fit.h"
#include "imaging/fit/cut_settings.h"
#include "imaging/files/file_system.h"
#include "imaging/files/result_file.h"
#include "imaging/formats/row_source.h"
#include "imaging/formats/image_files.h"
#include "imaging/image_error.h"
#include "imaging/scaling/resample_bilinear.h"
#include "imaging/batch/row_feed.h"

namespace crovanta {
namespace {

// The source's own error, raised while it was opened or its rows decoded.
struct SourceFailure {
  ImageError error;
};

// Runs a call on the source, marking its ImageError as the source's own.
template <typename Call>
auto FromSource(Call call) {
  try {
    return call();
  } catch (const ImageError& error) {
    throw SourceFailure{error};
  }
}

// The rows of the cut picture, taken from the feed as they are asked for;
// the caller never goes back more than one row.
class CutRows {
 public:
  CutRows(RowFeed& feed, const RowSource& source, const FitPlan& plan)
      : feed_(feed),
        sourceHeight_(source.Height()),
        leftBytes_(std::size_t(plan.left) * std::size_t(BytesPerPixel(source.Format()))) {
    while (taken_ < plan.top) Take();
    last_ = -1;
  }

  // Row y of the cut picture, pointing at its first pixel.
  const std::uint8_t* Row(int y) {
    while (last_ < y) {
      previous_ = current_;
      current_ = Take();
      ++last_;
    }
    return (y == last_ ? current_ : previous_) + leftBytes_;
  }

  // Decodes the rest of the source: a file damaged below the cut fails here,
  // as it fails the whole-picture path.
  void TakeTheRest() {
    while (taken_ < sourceHeight_) Take();
  }

 private:
  const std::uint8_t* Take() {
    ++taken_;
    return FromSource([this] { return feed_.Next(); });
  }

  RowFeed& feed_;
  int sourceHeight_;
  std::size_t leftBytes_;
  int taken_ = 0;
  int last_ = -1;
  const std::uint8_t* previous_ = nullptr;
  const std::uint8_t* current_ = nullptr;
};

// The kept size: the cut rows in the device format, as the copied picture holds them.
void CopyRows(CutRows& rows, const RowSource& source, const FitPlan& plan, RowWriter& writer) {
  std::vector<std::uint8_t> out(std::size_t(plan.width) * 4);
  for (int y = 0; y < plan.height; ++y) {
    CopyPixels(out.data(), PixelFormat::Device32, rows.Row(y), source.Format(), plan.width);
    writer.WriteRow(out.data());
  }
}

void ScaleRows(CutRows& rows, const RowSource& source, const FitPlan& plan, RowWriter& writer) {
  const BilinearRowScaler scaler(plan.width, plan.height, plan.targetWidth, plan.targetHeight,
                                 source.Format());
  std::vector<std::uint8_t> out(std::size_t(plan.targetWidth) * 3);
  for (int y = 0; y < plan.targetHeight; ++y) {
    const std::uint8_t* upper = rows.Row(scaler.UpperRow(y));
    const std::uint8_t* lower = rows.Row(scaler.LowerRow(y));
    scaler.MakeRow(y, upper, lower, out.data());
    writer.WriteRow(out.data());
  }
}

// A source that decodes in bands on the idle processors gets more from them
// than a decoding thread beside the scaler would.
std::unique_ptr<RowFeed> MakeFeed(RowSource& source, const StreamOptions& options) {
  if (options.overlapDecoding && !source.MayUseIdleProcessors()) {
    return MakeDecodingThreadFeed(source, options.queuedRows);
  }
  return MakeDirectRowFeed(source);
}

// The result in the folder held open, or in its folder as its path names it.
std::unique_ptr<ResultFile> MakeResultFile(std::shared_ptr<const OpenFolder> folder,
                                           const std::string& outputName) {
  if (!folder) return std::make_unique<ResultFile>(outputName);
  return std::make_unique<ResultFile>(std::move(folder), outputName);
}

// The result's side: the limits of the plan, the file, its writer and its
// rows. Raises the result's ImageError; the source's own error comes through
// as a SourceFailure.
std::unique_ptr<ResultFile> WriteResult(CutRows& rows, const RowSource& source, const FitPlan& plan,
                                        std::shared_ptr<const OpenFolder> folder,
                                        const std::string& outputName, RowWriterFactory writer) {
  CheckFitLimits(source.Width(), source.Height(), plan);
  // A result without pixels is refused by the whole-picture writer in its own words.
  if (plan.targetWidth == 0 || plan.targetHeight == 0) return nullptr;
  auto file = MakeResultFile(std::move(folder), outputName);
  const PixelFormat outputFormat = plan.Scales() ? PixelFormat::Bgr24 : PixelFormat::Device32;
  const std::unique_ptr<RowWriter> rowWriter =
      writer(*file, RowLayout{plan.targetWidth, plan.targetHeight, outputFormat});
  if (plan.Scales()) {
    ScaleRows(rows, source, plan, *rowWriter);
  } else {
    CopyRows(rows, source, plan, *rowWriter);
  }
  rowWriter->Finish();
  rows.TakeTheRest();
  file->Close();
  return file;
}

// The fill-in is made in a copy of the settings and reaches the caller's only
// where the whole-picture path makes it too: with a result, and with an error
// of the result's side, which that path meets after it has decided the size.
std::unique_ptr<ResultFile> WriteStreamed(std::shared_ptr<const OpenFolder> folder,
                                          const std::string& sourcePath, const RowsOpener& openRows,
                                          const std::string& outputName, RowWriterFactory writer,
                                          SettingsSource& settings, const StreamOptions& options) {
  // A file that is not there is passed over in silence by the whole-picture path.
  if (!IsExistingFile(sourcePath)) return nullptr;
  const std::unique_ptr<RowSource> source = FromSource([&] { return openRows(sourcePath); });
  if (!source) return nullptr;
  CutSettings trial(settings);
  // Refused edges, white margins and sizes beyond counting are the
  // whole-picture path's to handle.
  std::optional<FitPlan> plan;
  try {
    plan = DecideFit(source->Width(), source->Height(), trial);
  } catch (const ImageError&) {
    return nullptr;
  }
  if (!plan || plan->whiteMargins) return nullptr;

  const std::unique_ptr<RowFeed> feed = MakeFeed(*source, options);
  CutRows rows(*feed, *source, *plan);
  std::unique_ptr<ResultFile> file;
  try {
    file = WriteResult(rows, *source, *plan, std::move(folder), outputName, writer);
  } catch (const ImageError&) {
    // The whole-picture path reads the whole source before it writes, so a
    // source damaged further down fails with its own error first: the rows
    // left are decoded and dropped to find out, never held whole.
    rows.TakeTheRest();
    if (trial.FilledIn()) settings.SetNewValueText(*trial.FilledIn());
    throw;
  }
  if (file && trial.FilledIn()) settings.SetNewValueText(*trial.FilledIn());
  return file;
}

}  // namespace

std::unique_ptr<ResultFile> StreamResult(const std::string& source, const std::string& outputName,
                                         RowWriterFactory writer, SettingsSource& settings,
                                         const StreamOptions& options, const RowsOpener& openRows) {
  return StreamResultIn(nullptr, source, outputName, writer, settings, options, openRows);
}

std::unique_ptr<ResultFile> StreamResultIn(std::shared_ptr<const OpenFolder> folder,
                                           const std::string& source, const std::string& outputName,
                                           RowWriterFactory writer, SettingsSource& settings,
                                           const StreamOptions& options, const RowsOpener& openRows) {
  // The temporary file is gone already whichever way it fails.
  try {
    return WriteStreamed(std::move(folder), source, openRows, outputName, writer, settings, options);
  } catch (const SourceFailure& failure) {
    // The whole-picture read drains the very same decoder, so this is the error
    // it would meet first: decoding the file a second time would only cost.
    throw failure.error;
  } catch (const ImageError&) {
    // The result's side (limits, file, writer), met after the source was
    // found sound to its end: the error the whole-picture path would raise
    // after reading it whole.
    throw;
  } catch (const std::exception&) {
    // Anything else (memory for the rows in flight): the whole-picture path
    // meets the condition itself and reports it as it always has.
    return nullptr;
  }
}

}  // namespace crovanta
