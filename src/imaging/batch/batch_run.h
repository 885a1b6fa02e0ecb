#pragma once
// The batch run behind "Execute" and crovanta-batch: every entry that names an
// existing file is cut and fitted and written into a folder "new files" beside
// it, under its own name, with the writer its kind selects.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/file_kinds.h"
#include "imaging/files/result_file.h"
#include "imaging/notifier.h"
#include "imaging/settings_source.h"

namespace crovanta {

struct BatchOptions {
  // Replaces the writer and extension that the source's kind selects.
  std::optional<ResultFormat> format;
  // Written into instead of "new files" beside each source.
  std::optional<std::string> outputFolder;
  // Decode a picture on a second thread while its rows are scaled and written.
  bool overlapDecoding = true;
  // Turn a JPEG source upright by its Exif orientation before the cut.
  bool autoOrient = false;
};

class BatchProgress {
 public:
  virtual ~BatchProgress() = default;
  virtual void EntryStarted(std::size_t index, std::size_t count, const std::string& path) = 0;
  // The entry names no existing file (a folder, a deleted file) and is passed over.
  virtual void EntrySkipped(std::size_t /*index*/, const std::string& /*path*/) {}
};

struct BatchReport {
  std::size_t written = 0;
  // Entries for which nothing was written (skipped, refused or not supported).
  std::vector<std::string> notWritten;
};

// The output folder of an entry: its directory part followed by "new files"
// and a separator, or the options' folder.
std::string OutputFolder(std::string_view entry, const BatchOptions& options = {});
// The writer an entry gets: by its kind, or the options' format; nothing for
// a kind outside the table.
std::optional<ResultFormat> ResultFormatFor(std::string_view entry, const BatchOptions& options = {});
// The result's path, or nothing for a kind that no writer takes.
std::optional<std::string> OutputName(std::string_view entry, const BatchOptions& options = {});

// One entry's work, up to a finished result that is not yet in place.
struct PreparedEntry {
  enum class Outcome {
    Skipped,     // names no existing file; its output folder is made all the same
    NotWritten,  // nothing to write: the user has been told why (or its kind has no writer)
    Ready,       // result holds the finished file, closed, waiting for MoveIntoPlace()
  };
  Outcome outcome = Outcome::NotWritten;
  std::unique_ptr<ResultFile> result;
  // The output folder this entry created (empty when it was there already).
  std::string createdFolder;
};

// Steps of the run for one entry: the output folder, then cut and fit, then the
// result written beside its target. An ImageError propagates; the temporary
// result file is gone then. Entries taken one after another give exactly the
// run of RunBatch when each Ready result is moved into place before the next.
PreparedEntry PrepareEntry(const std::string& entry, SettingsSource& settings, Notifier& notifier,
                           const BatchOptions& options = {});

// Runs the batch over the entries, copied by the caller from its list when the
// run starts (the window's list may change while a message is shown). An
// ImageError ends the run at that entry and propagates; earlier results stay.
BatchReport RunBatch(const std::vector<std::string>& entries, SettingsSource& settings,
                     Notifier& notifier, const BatchOptions& options = {},
                     BatchProgress* progress = nullptr);

}  // namespace crovanta
