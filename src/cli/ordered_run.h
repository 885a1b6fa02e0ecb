#pragma once
// crovanta-batch's run over several files at once: N workers prepare the
// entries, and the calling thread takes their outcomes in file order, so that
// messages, results and the exit status are those of one file after another.
// A result is moved into place only when its turn comes; when a file fails
// and the run stops there, the finished results of later files are discarded
// together with the output folders that only they had made.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "imaging/batch/batch_run.h"

namespace crovanta {

// What one entry came to, kept until its turn.
struct EntryRecord {
  std::vector<std::string> messages;  // what the user is told about it, in order
  PreparedEntry prepared;
  std::optional<std::string> error;   // the error that ended its work, if any
};

class EntryReporter {
 public:
  virtual ~EntryReporter() = default;
  // On the calling thread, in file order, after the entry's result is in place.
  virtual void Report(std::size_t index, std::size_t count, const std::string& entry,
                      const EntryRecord& record) = 0;
};

struct RunTotals {
  std::size_t written = 0;
  std::size_t failed = 0;   // read and not written: refused, not supported, or an error
  std::size_t skipped = 0;  // no existing file
  bool stopped = false;     // an error ended the run before the last file
};

struct OrderedRunOptions {
  unsigned jobs = 1;
  bool keepGoing = false;
};

RunTotals RunInFileOrder(const CommandLine& commandLine, const OrderedRunOptions& options,
                         EntryReporter& reporter);

}  // namespace crovanta
