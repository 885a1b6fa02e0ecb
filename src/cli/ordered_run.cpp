#include "cli/ordered_run.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "imaging/files/file_system.h"

namespace crovanta {
namespace {

class CollectingNotifier final : public Notifier {
 public:
  explicit CollectingNotifier(std::vector<std::string>& messages) : messages_(messages) {}
  void ShowMessage(const std::string& text) override { messages_.push_back(text); }

 private:
  std::vector<std::string>& messages_;
};

EntryRecord PrepareRecord(const std::string& entry, SettingsSource& settings,
                          const BatchOptions& options) {
  EntryRecord record;
  CollectingNotifier notifier(record.messages);
  try {
    record.prepared = PrepareEntry(entry, settings, notifier, options);
  } catch (const std::exception& error) {
    record.error = error.what();
  }
  return record;
}

// Where an entry's result lands, as a plain path to compare: as text, since a
// path object keeps each of its components as a path of its own, and a long
// list holds one of these per file.
std::filesystem::path::string_type Landing(const std::string& path) {
  return std::filesystem::absolute(PathFromUtf8(path)).lexically_normal().native();
}

// Entries that read what an earlier entry writes: they start only once every
// earlier result is in place, as they would one file after another. A set,
// so that a list of a million files is not a million searches of a million.
std::vector<bool> ReadsAnEarlierResult(const std::vector<std::string>& entries,
                                       const BatchOptions& options) {
  std::vector<bool> waits(entries.size(), false);
  std::set<std::filesystem::path::string_type> written;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    waits[i] = written.count(Landing(entries[i])) != 0;
    if (const std::optional<std::string> name = OutputName(entries[i], options)) {
      written.insert(Landing(*name));
    }
  }
  return waits;
}

class OrderedRun {
 public:
  OrderedRun(const CommandLine& commandLine, const OrderedRunOptions& options,
             EntryReporter& reporter)
      : commandLine_(commandLine),
        entries_(commandLine.files),
        options_(options),
        reporter_(reporter),
        batch_(commandLine.batch),
        records_(entries_.size()),
        waits_(ReadsAnEarlierResult(entries_, batch_)),
        settings_(commandLine) {
    // Both cores on one picture only when the files do not already share them.
    batch_.overlapDecoding = options.jobs <= 1;
  }

  RunTotals Run() {
    std::vector<std::thread> workers;
    if (options_.jobs > 1) {
      for (unsigned i = 0; i < options_.jobs; ++i) workers.emplace_back([this] { Work(); });
    }
    for (std::size_t index = 0; index < entries_.size() && !totals_.stopped; ++index) {
      EntryRecord record = workers.empty() ? PrepareRecord(entries_[index], settings_, batch_)
                                           : AwaitRecord(index);
      Conclude(index, record);
    }
    StopWorkers(workers);
    return totals_;
  }

 private:
  // How far the workers may run ahead of the file whose turn it is.
  std::size_t Window() const { return 2 * std::size_t(options_.jobs); }

  bool MayTake(std::size_t index) const {
    return index < concluded_ + Window() && (!waits_[index] || concluded_ >= index);
  }

  void Work() {
    // The command line's settings are fixed: a new value always comes with
    // its --width or --height, so no file fills one in for those after it, and
    // each worker may read its own copy.
    CommandLineSettings settings(commandLine_);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || next_ >= entries_.size() || MayTake(next_); });
      if (stopping_ || next_ >= entries_.size()) return;
      const std::size_t index = next_++;
      lock.unlock();
      EntryRecord record = PrepareRecord(entries_[index], settings, batch_);
      lock.lock();
      records_[index] = std::make_unique<EntryRecord>(std::move(record));
      changed_.notify_all();
    }
  }

  EntryRecord AwaitRecord(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return records_[index] != nullptr; });
    EntryRecord record = std::move(*records_[index]);
    records_[index].reset();
    return record;
  }

  void Conclude(std::size_t index, EntryRecord& record) {
    if (!record.error && record.prepared.outcome == PreparedEntry::Outcome::Ready) {
      try {
        record.prepared.result->MoveIntoPlace();
      } catch (const std::exception& error) {
        record.error = error.what();
      }
    }
    Count(record);
    reporter_.Report(index, entries_.size(), entries_[index], record);
    const std::lock_guard<std::mutex> lock(mutex_);
    concluded_ = index + 1;
    totals_.stopped = record.error && !options_.keepGoing && index + 1 < entries_.size();
    changed_.notify_all();
  }

  void Count(const EntryRecord& record) {
    if (record.error) {
      ++totals_.failed;
      return;
    }
    switch (record.prepared.outcome) {
      case PreparedEntry::Outcome::Ready: ++totals_.written; break;
      case PreparedEntry::Outcome::Skipped: ++totals_.skipped; break;
      case PreparedEntry::Outcome::NotWritten: ++totals_.failed; break;
    }
  }

  // After a stop, what later files finished is discarded, latest first: their
  // temporary results, and the output folders they made that hold nothing else.
  void StopWorkers(std::vector<std::thread>& workers) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers) worker.join();
    for (std::size_t i = records_.size(); i-- > 0;) {
      if (!records_[i]) continue;
      const std::string folder = records_[i]->prepared.createdFolder;
      records_[i].reset();
      std::error_code ignored;
      if (!folder.empty()) std::filesystem::remove(PathFromUtf8(folder), ignored);
    }
  }

  const CommandLine& commandLine_;
  const std::vector<std::string>& entries_;
  OrderedRunOptions options_;
  EntryReporter& reporter_;
  BatchOptions batch_;
  std::vector<std::unique_ptr<EntryRecord>> records_;
  std::vector<bool> waits_;
  CommandLineSettings settings_;  // one file after another: one set of fields, as in the window
  RunTotals totals_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;
  std::size_t concluded_ = 0;
  bool stopping_ = false;
};

}  // namespace

RunTotals RunInFileOrder(const CommandLine& commandLine, const OrderedRunOptions& options,
                         EntryReporter& reporter) {
  return OrderedRun(commandLine, options, reporter).Run();
}

}  // namespace crovanta
