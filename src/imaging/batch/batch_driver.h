#pragma once
// The one driver of a batch, for "Execute" and crovanta-batch alike: N workers
// prepare the entries, and the calling thread takes their outcomes in file
// order, so that messages, results, the "New value" fill-in and the stop at an
// error are those of one file after another. A result is moved into place only
// when its turn comes; when a file fails and the run stops there, the finished
// results of later files are discarded together with the output folders that
// no concluded file writes into. With one worker the calling thread does the
// work itself.
//
// Only the entries in flight (a few per worker) hold any state; a list of a
// million names costs the names and nothing more.
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "imaging/batch/batch_run.h"
#include "imaging/notifier.h"
#include "imaging/settings_source.h"

namespace crovanta {

// What one entry came to, kept until its turn.
struct EntryOutcome {
  std::vector<std::string> messages;  // what the user is told about it, in order
  PreparedEntry prepared;
  std::exception_ptr error;             // the error that ended its work, if any
  std::optional<std::string> newValue;  // the "New value" it filled in, if it did
  // The earlier entry whose result this one's replaced in this run, if one did.
  std::optional<std::string> replacedResultOf;
};

// The text of the error that ended an entry's work.
std::string ErrorText(const std::exception_ptr& error);

class EntryReporter {
 public:
  virtual ~EntryReporter() = default;
  // On the calling thread, in file order, after the entry's result is in place.
  virtual void Report(std::size_t index, std::size_t count, const std::string& entry,
                      const EntryOutcome& outcome) = 0;
};

struct RunTotals {
  std::size_t written = 0;  // results: one that replaced an earlier one of the run counts once
  std::size_t failed = 0;   // read and not written: refused, not supported, or an error
  std::size_t skipped = 0;  // no existing file
  bool stopped = false;     // an error ended the run before the last file
};

// A request, from any thread, to end a run early (the window's Esc, its close
// box): the entries already started are concluded as usual, no other is
// started, and the run returns with what it concluded.
class RunStop {
 public:
  void Request();
  bool Requested() const { return requested_.load(); }
  // The run it ends is woken through `wake` when the request comes; the
  // driver sets it for the run's length and takes it back (nullptr) after.
  void SetWaker(std::function<void()> wake);

 private:
  std::atomic<bool> requested_{false};
  std::mutex mutex_;  // guards wake_
  std::function<void()> wake_;
};

struct RunOptions {
  BatchOptions batch;
  // Entries prepared at once; never more than there are entries.
  unsigned workers = 1;
  // Go on past an entry whose work ended in an error.
  bool keepGoing = false;
  // Ends the run early when requested; none: the run goes to its end.
  RunStop* stop = nullptr;
};

// Runs the batch over the entries, copied by the caller from its list when the
// run starts. No result takes the place of any of the entries' files. The settings are read on the calling thread only: at the start,
// and again after an entry filled in "New value", which reaches them in its turn.
RunTotals RunBatch(const std::vector<std::string>& entries, SettingsSource& settings,
                   EntryReporter& reporter, const RunOptions& options = {});

// The run as the window shows it: each entry's messages go to the notifier in
// file order, and an error that stopped the run is raised again once the run
// has ended (the results before it stay).
RunTotals RunBatchNotifying(const std::vector<std::string>& entries, SettingsSource& settings,
                            Notifier& notifier, const RunOptions& options = {});

}  // namespace crovanta
