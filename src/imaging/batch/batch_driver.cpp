#include "imaging/batch/batch_driver.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "imaging/batch/results_in_place.h"
#include "imaging/files/file_system.h"
#include "imaging/processor_share.h"

namespace crovanta {
namespace {

class CollectingNotifier final : public Notifier {
 public:
  explicit CollectingNotifier(std::vector<std::string>& messages) : messages_(messages) {}
  void ShowMessage(const std::string& text) override { messages_.push_back(text); }

 private:
  std::vector<std::string>& messages_;
};

// A finished result that waits for its turn under a temporary name (where the
// system has no nameless files).
bool HoldsNamedFile(const EntryOutcome& outcome) {
  return outcome.prepared.result && outcome.prepared.result->HasTemporaryName();
}

// An entry as the driver takes it: decided once, with the settings as they
// stood then, and the identity of its output folder for comparing folders.
struct Job {
  std::size_t index = 0;
  EntryPlan plan;
  CutSettings settings;
  std::filesystem::path outputFolder;
};

// What a job came to, with the folder it writes into.
struct Finished {
  EntryOutcome outcome;
  std::filesystem::path outputFolder;
};

Finished DoJob(const std::string& entry, Job job, const BatchOptions& options) {
  Finished finished{{}, std::move(job.outputFolder)};
  EntryOutcome& outcome = finished.outcome;
  CollectingNotifier notifier(outcome.messages);
  try {
    outcome.prepared = PrepareEntry(entry, job.plan, job.settings, notifier, options);
  } catch (...) {
    outcome.error = std::current_exception();
  }
  outcome.newValue = job.settings.FilledIn();
  return finished;
}

class Driver {
 public:
  Driver(const std::vector<std::string>& entries, SettingsSource& settings,
         EntryReporter& reporter, const RunOptions& options)
      : entries_(entries),
        settings_(settings),
        reporter_(reporter),
        options_(options),
        current_(settings) {
    if (options_.stop) options_.stop->SetWaker([this] { WakeAll(); });
  }

  ~Driver() {
    if (options_.stop) options_.stop->SetWaker(nullptr);
    StopWorkers();
  }

  RunTotals Run() {
    StartWorkers();
    for (std::size_t index = 0; index < entries_.size() && !totals_.stopped; ++index) {
      std::optional<Finished> finished = workers_.empty() ? DoHere(index) : AwaitFinished(index);
      if (!finished) break;  // a stop came before the entry was started
      const bool waitedUnderAName = !workers_.empty() && HoldsNamedFile(finished->outcome);
      Conclude(index, *finished, waitedUnderAName);
    }
    StopWorkers();
    return totals_;
  }

 private:
  // One worker per entry at most; a thread the system refuses leaves the run
  // to those it has, or to the calling thread alone. The workers count on the
  // number of workers from their first look, so it is set before any starts.
  void StartWorkers() {
    const std::size_t wanted = std::min<std::size_t>(options_.workers, entries_.size());
    // Both cores on one picture only when the files do not already share them.
    if (wanted > 1) options_.batch.streaming.overlapDecoding = false;
    if (wanted <= 1) return;
    workerCount_ = wanted;
    workers_.reserve(wanted);
    // Each worker's processor counts as busy from before its thread starts,
    // so that the first file taken does not find the processor of a worker
    // still starting idle and decode on it too.
    for (std::size_t i = 0; i < wanted; ++i) {
      auto busy = std::make_unique<BusyProcessor>();
      try {
        workers_.emplace_back([this, busy = std::move(busy)] { Work(); });
      } catch (const std::system_error&) {
        const std::lock_guard<std::mutex> lock(mutex_);
        workerCount_ = workers_.size();
        break;
      }
    }
  }

  bool StopRequested() const { return options_.stop && options_.stop->Requested(); }

  void WakeAll() {
    const std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
  }

  std::optional<Finished> DoHere(std::size_t index) {
    if (StopRequested()) return std::nullopt;
    const BusyProcessor busy;  // a picture may decode on the processors left
    return DoJob(entries_[index], Take(index), options_.batch);
  }

  // How far the workers may run ahead of the file whose turn it is.
  std::size_t Window() const { return 2 * workerCount_; }

  // An entry starts ahead of its turn only when nothing before it can change
  // what it reads: no earlier result lands in its folder, and no earlier entry
  // may still fill in "New value". Where results wait under temporary names,
  // those names and the files being written stay at one per worker, so a run
  // that is killed leaves no more than that behind.
  bool MayTake(std::size_t index) {
    if (index >= concluded_ + Window()) return false;
    if (concluded_ >= index) return true;
    if (namedWaiting_ + busy_ >= workerCount_) return false;
    return !current_.MayFillIn() && !ReadsAnEarlierResult(index);
  }

  // Whether the entry lies in a folder that an earlier entry writes into. Asked
  // of each entry once, in file order, before it is taken.
  bool ReadsAnEarlierResult(std::size_t index) {
    if (readsEarlierOf_ != index) {
      readsEarlierOf_ = index;
      readsEarlier_ = resultFolders_.count(FolderIdentity(entries_[index])) != 0;
    }
    return readsEarlier_;
  }

  // The entry decided for its work, under the settings of the moment; the
  // folder it writes into is noted for the entries after it.
  Job Take(std::size_t index) {
    Job job{index, PlanEntry(entries_[index], options_.batch), current_, {}};
    job.outputFolder = FolderIdentity(job.plan.outputFolder);
    if (job.plan.outputName) resultFolders_.insert(job.outputFolder);
    return job;
  }

  // A worker keeps its processor busy until no entry is left for it, so that
  // only the last files may decode on the processors given back.
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] {
        return stopping_ || StopRequested() || next_ >= entries_.size() || MayTake(next_);
      });
      if (stopping_ || StopRequested() || next_ >= entries_.size()) return;
      const std::size_t index = next_++;
      Job job = Take(index);
      ++busy_;
      lock.unlock();
      auto finished =
          std::make_unique<Finished>(DoJob(entries_[index], std::move(job), options_.batch));
      lock.lock();
      --busy_;
      namedWaiting_ += HoldsNamedFile(finished->outcome) ? 1 : 0;
      ready_[index] = std::move(finished);
      changed_.notify_all();
    }
  }

  // The entry once a worker finished it; nothing when a stop came before any
  // worker started it (under the lock, so no worker starts it after that).
  std::optional<Finished> AwaitFinished(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto neverStarted = [&] { return next_ <= index && StopRequested(); };
    changed_.wait(lock, [&] { return ready_.count(index) != 0 || neverStarted(); });
    if (ready_.count(index) == 0) return std::nullopt;
    const auto found = ready_.find(index);
    Finished finished = std::move(*found->second);
    ready_.erase(found);
    return finished;
  }

  void Conclude(std::size_t index, Finished& finished, bool waitedUnderAName) {
    EntryOutcome& outcome = finished.outcome;
    if (!outcome.error && outcome.prepared.outcome == PreparedEntry::Outcome::Ready) {
      try {
        outcome.prepared.result->MoveIntoPlace();
        NoteResultInPlace(index, outcome);
      } catch (...) {
        outcome.error = std::current_exception();
      }
    }
    if (outcome.newValue) settings_.SetNewValueText(*outcome.newValue);
    concludedFolders_.insert(finished.outputFolder);
    Count(outcome);
    reporter_.Report(index, entries_.size(), entries_[index], outcome);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (outcome.newValue) current_ = CutSettings(settings_);
    if (waitedUnderAName) --namedWaiting_;
    concluded_ = index + 1;
    totals_.stopped = outcome.error && !options_.keepGoing && index + 1 < entries_.size();
    changed_.notify_all();
  }

  void NoteResultInPlace(std::size_t index, EntryOutcome& outcome) {
    if (const std::optional<std::size_t> earlier = resultsInPlace_.Note(index, *outcome.prepared.result)) {
      outcome.replacedResultOf = entries_[*earlier];
    }
  }

  void Count(const EntryOutcome& outcome) {
    if (outcome.error) {
      ++totals_.failed;
      return;
    }
    switch (outcome.prepared.outcome) {
      case PreparedEntry::Outcome::Ready: totals_.written += outcome.replacedResultOf ? 0 : 1; break;
      case PreparedEntry::Outcome::Skipped: ++totals_.skipped; break;
      case PreparedEntry::Outcome::NotWritten: ++totals_.failed; break;
    }
  }

  // After a stop, what later files finished is discarded, latest first: their
  // results, never moved into place, and the output folders they made that no
  // concluded file writes into.
  void StopWorkers() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    while (!ready_.empty()) {
      const auto later = std::prev(ready_.end());
      const std::string folder = later->second->outcome.prepared.createdFolder;
      const bool concluded = concludedFolders_.count(later->second->outputFolder) != 0;
      ready_.erase(later);
      if (folder.empty() || concluded) continue;
      std::error_code ignored;
      std::filesystem::remove(PathFromUtf8(folder), ignored);
    }
  }

  const std::vector<std::string>& entries_;
  SettingsSource& settings_;  // touched on the calling thread only
  EntryReporter& reporter_;
  RunOptions options_;
  RunTotals totals_;
  std::vector<std::thread> workers_;                  // calling thread only
  std::set<std::filesystem::path> concludedFolders_;  // calling thread only
  ResultsInPlace resultsInPlace_;                      // calling thread only

  std::mutex mutex_;  // guards what follows
  std::condition_variable changed_;
  std::size_t workerCount_ = 0;  // the workers started
  CutSettings current_;          // read on the calling thread, at the start and after a fill-in
  std::map<std::size_t, std::unique_ptr<Finished>> ready_;  // finished ahead of their turn
  std::set<std::filesystem::path> resultFolders_;           // of the entries taken so far
  std::size_t next_ = 0;
  std::size_t concluded_ = 0;
  std::size_t busy_ = 0;          // workers preparing an entry
  std::size_t namedWaiting_ = 0;  // finished results waiting under a temporary name
  std::size_t readsEarlierOf_ = SIZE_MAX;
  bool readsEarlier_ = false;
  bool stopping_ = false;
};

class NotifyingReporter final : public EntryReporter {
 public:
  explicit NotifyingReporter(Notifier& notifier) : notifier_(notifier) {}
  void Report(std::size_t, std::size_t, const std::string&, const EntryOutcome& outcome) override {
    for (const std::string& message : outcome.messages) notifier_.ShowMessage(message);
    if (outcome.error) error = outcome.error;
  }
  std::exception_ptr error;

 private:
  Notifier& notifier_;
};

}  // namespace

void RunStop::Request() {
  requested_ = true;
  const std::lock_guard<std::mutex> lock(mutex_);
  if (wake_) wake_();
}

void RunStop::SetWaker(std::function<void()> wake) {
  const std::lock_guard<std::mutex> lock(mutex_);
  wake_ = std::move(wake);
}

std::string ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return caught.what();
  } catch (...) {
    return "Unknown error";
  }
}

RunTotals RunBatch(const std::vector<std::string>& entries, SettingsSource& settings,
                   EntryReporter& reporter, const RunOptions& options) {
  RunOptions guarded = options;
  guarded.batch.runSources = IdentitiesOf(entries);
  return Driver(entries, settings, reporter, guarded).Run();
}

RunTotals RunBatchNotifying(const std::vector<std::string>& entries, SettingsSource& settings,
                            Notifier& notifier, const RunOptions& options) {
  NotifyingReporter reporter(notifier);
  const RunTotals totals = RunBatch(entries, settings, reporter, options);
  if (reporter.error) std::rethrow_exception(reporter.error);
  return totals;
}

}  // namespace crovanta
