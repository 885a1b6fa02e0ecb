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

#include "imaging/fit/cut_settings.h"
#include "imaging/formats/file_kinds.h"
#include "imaging/files/result_file.h"
#include "imaging/notifier.h"
#include "imaging/batch/streamed_result.h"
#include "imaging/settings_source.h"

namespace crovanta {

struct BatchOptions {
  // Replaces the writer and extension that the source's kind selects.
  std::optional<ResultFormat> format;
  // Written into instead of "new files" beside each source.
  std::optional<std::string> outputFolder;
  // How a picture's rows stream from source to result: among others, whether
  // a second thread decodes while the rows before are scaled and written.
  StreamOptions streaming = {};
  // Turn a JPEG source upright by its Exif orientation before the cut.
  bool autoOrient = false;
  // Convert a JPEG or PNG source that carries an ICC profile to sRGB before
  // the cut (the newer kinds are converted always).
  bool convertToSrgb = false;
  // Every source of the run, by identity: no result may take the place of any
  // of them, wherever it stands in the list. Without it, a result is kept
  // only from its own source.
  std::shared_ptr<const FileIdentities> runSources = nullptr;
  // Where a streamed source's rows come from instead of its kind's row source
  // (a seam: tests watch and pace the reads through it).
  RowSourceOpener openRows = nullptr;
};

// The identities of the entries that name existing files, for runSources.
std::shared_ptr<const FileIdentities> IdentitiesOf(const std::vector<std::string>& entries);

// The output folder of an entry: its directory part followed by "new files"
// and a separator, or the options' folder.
std::string OutputFolder(std::string_view entry, const BatchOptions& options = {});
// What an entry's work comes to, decided from its name before its picture
// is read (a kind stored in more than one way has its header looked at for
// the format): its output folder, its kind (none outside the table), the format
// written (by its kind, or the options' format; nothing for a kind outside the
// table) and the result's path. Decided once, when the entry is taken, and
// handed to its work; whether the result would take a source's place is asked
// of the output folder once it is open.
struct EntryPlan {
  std::string outputFolder;
  const FileKindEntry* kind = nullptr;
  std::optional<ResultFormat> format;
  std::optional<std::string> outputName;
};
EntryPlan PlanEntry(std::string_view entry, const BatchOptions& options = {});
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
  // Damage its read decoded past (a JPEG whose data ends early), for the user
  // to be told of beside a result that is written all the same.
  std::vector<std::string> damage;
};

// Steps of the run for one entry under its plan: the output folder, then cut
// and fit, then the result written beside its target. The output folder is
// opened once and the result made in it; a "new files" that is a link is
// refused for the entry (a folder the options name may be reached through
// links: the user chose it). An ImageError propagates; the temporary result
// file is gone then. The batch driver (batch_driver.h) calls it for each entry
// with the settings as they stood when the entry was taken, takes over the
// "New value" they were given, and moves a Ready result into place in the
// entry's turn.
PreparedEntry PrepareEntry(const std::string& entry, const EntryPlan& plan, CutSettings& settings,
                           Notifier& notifier, const BatchOptions& options = {});
// One entry alone, planned here, with its fill-in made in settings.
PreparedEntry PrepareEntry(const std::string& entry, SettingsSource& settings, Notifier& notifier,
                           const BatchOptions& options = {});

}  // namespace crovanta
