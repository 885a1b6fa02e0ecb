/*
 * Takes one batch from its arguments to an exit status. The arguments are parsed first, then names
 * from file lists are added, and folders are expanded before the files go to RunBatch. Outcomes
 * come back through a reporter that shares the error stream with the summary, so its progress line
 * must be gone before the summary is printed. A usage or list error ends the run before any
 * picture is worked on, while a folder that cannot be read only changes the final status.
 */
#include "cli/batch_command.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <string_view>
#include <thread>

#include "cli/command_line.h"
#include "cli/file_lists.h"
#include "cli/folder_arguments.h"
#include "imaging/batch/batch_driver.h"
#include "version/version.h"

namespace crovanta {
namespace {

constexpr const char* kProgram = "crovanta-batch";

constexpr const char* kHelp =
    "Usage: crovanta-batch [OPTION]... FILE...\n"
    "  or:  crovanta-batch [OPTION]... --files-from LIST [FILE]...\n"
    "Cuts pixels off the four edges of BMP, PNG, JPEG, GIF, WebP, HEIC/HEIF and AVIF\n"
    "images, resizes them if asked, and writes each result into a folder \"new files\"\n"
    "beside its source. BMP and PNG sources keep their format, as a lossless WebP\n"
    "becomes .png; JPEG, GIF, HEIC/HEIF, AVIF and lossy WebP sources become .jpg.\n"
    "WebP, HEIC/HEIF and AVIF colours are converted to sRGB.\n"
    "\n"
    "  --top N, --bottom N, --left N, --right N\n"
    "                   pixels to cut off that edge (default 0)\n"
    "  --width N        make the result N pixels wide, the height following the\n"
    "                   picture's proportions; 0 keeps the size\n"
    "  --height N       make the result N pixels high, the width following; 0 keeps\n"
    "                   the size\n"
    "  --auto-orient    turn JPEG pictures upright by their Exif orientation before\n"
    "                   anything else, so the edges are those of the upright picture\n"
    "  --srgb           convert JPEG and PNG pictures that carry an ICC profile to\n"
    "                   sRGB colours (without it they keep their stored pixels)\n"
    "  --format F       write every result as F (png, bmp or jpg), whatever its source\n"
    "  --out-dir DIR    write the results into DIR instead of \"new files\"; DIR is\n"
    "                   created when missing, but its parent must exist; results of\n"
    "                   the same name replace each other, the later file wins\n"
    "                   (a warning says so)\n"
    "  --files-from LIST  take the files named in LIST, one per line (- reads\n"
    "                   standard input), where the option stands among the FILEs;\n"
    "                   blank lines are ignored, nothing else is interpreted\n"
    "  --null           names in the lists end with a NUL byte instead of a line\n"
    "                   end, as find -print0 writes them\n"
    "  -j, --jobs N     work on N files at once (default: one per processor); the\n"
    "                   messages, results and exit status stay those of one file\n"
    "                   after another\n"
    "  -k, --keep-going go on past a file that fails instead of stopping there\n"
    "  -r, --recursive  a folder among the FILEs or in a LIST stands for the picture\n"
    "                   files (of the kinds above) in it and its subfolders, in name\n"
    "                   order (numbers by value), each folder's files before its\n"
    "                   subfolders; \"new files\", hidden folders, links to\n"
    "                   folders and the --out-dir folder are not entered\n"
    "  -v, --verbose    end with the summary line even when standard error is not\n"
    "                   a terminal\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "An existing result of the same name is replaced, never a file the run reads,\n"
    "and never through a \"new files\" that is a link. Files that cannot be read\n"
    "are reported on standard error; a damaged file stops the run there (unless\n"
    "--keep-going), and the results written before it stay.\n"
    "Exit status: 0 when every file was written, 1 when any was not or a folder\n"
    "could not be read, 2 for a usage error, a file list that cannot be read, or\n"
    "help or version text that cannot be written.\n";

// Messages, progress and errors on standard error, each message prefixed with
// the file it is about, file by file in list order. The progress line is
// redrawn in place and cleared before any message so the two never share a line.
class ConsoleReporter : public EntryReporter {
 public:
  ConsoleReporter(std::ostream& err, bool showProgress) : err_(err), showProgress_(showProgress) {}
  ~ConsoleReporter() override { ClearProgress(); }

  // Reports one entry: the progress line first, then messages, damage notes, the skip or the
  // error, and last a clash of result names.
  void Report(std::size_t index, std::size_t count, const std::string& entry,
              const EntryOutcome& outcome) override {
    if (showProgress_) {
      ClearProgress();
      // The index counts from 0, so the first of 12 entries shows as [1/12]. There is no line end,
      // which leaves the cursor on this line for ClearProgress to erase.
      err_ << '[' << index + 1 << '/' << count << "] " << entry << std::flush;
      progressShown_ = true;
    }
    for (const std::string& message : outcome.messages) Line(entry, message);
    for (const std::string& note : outcome.prepared.damage) Line(entry, note);
    // Damage notes are printed whatever the outcome, but the entry is counted only if it was Ready
    // and no error followed, so a failed one does not enter the summary's damage figure.
    if (!outcome.prepared.damage.empty() && !outcome.error &&
        outcome.prepared.outcome == PreparedEntry::Outcome::Ready) {
      ++writtenWithDamage_;
    }
    if (outcome.prepared.outcome == PreparedEntry::Outcome::Skipped) {
      Line(entry, "not an existing file; skipped");
    }
    if (outcome.error) Line(entry, ErrorText(outcome.error));
    // This text does not go through Line, so it clears the progress line itself. It reads
    // prepared.result, which must therefore be set whenever replacedResultOf is.
    if (outcome.replacedResultOf) {
      ClearProgress();
      err_ << *outcome.replacedResultOf << " and " << entry << " both give "
           << outcome.prepared.result->Path() << ": the later, " << entry << ", is kept\n"
           << std::flush;
    }
  }

  void Line(const std::string& path, const std::string& text) {
    ClearProgress();
    err_ << path << ": " << text << '\n' << std::flush;
  }

  // Does nothing while no progress line is showing, so a stream without progress never gets the
  // escape sequence. The carriage return goes to the start of the line and the sequence erases
  // from there to its end.
  void ClearProgress() {
    if (progressShown_) err_ << "\r\x1b[K" << std::flush;
    progressShown_ = false;
  }

  // Results written from pictures decoded past damaged data.
  std::size_t WrittenWithDamage() const { return writtenWithDamage_; }

 private:
  std::ostream& err_;
  bool showProgress_;
  bool progressShown_ = false;
  std::size_t writtenWithDamage_ = 0;
};

// Help and version text that cannot be written (a full disk, a closed pipe)
// is an error, as with any GNU tool, not a silent success.
int WriteText(const std::string& text, std::ostream& out, std::ostream& err) {
  // Cleared so that an error number left by an earlier call is not given as the reason; if it is
  // still 0 after the failure, the message goes without one.
  errno = 0;
  // The flush pushes buffered text out now, so a failed write shows in the stream's state before
  // it is tested.
  out << text << std::flush;
  if (out) return kAllWritten;
  const int error = errno;
  err << kProgram << ": cannot write to standard output"
      << (error ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
  return kUsageError;
}

// hardware_concurrency may return 0 when the number is unknown, and the max turns that into one
// job.
unsigned JobsFor(const CommandLine& commandLine) {
  if (commandLine.jobs > 0) return commandLine.jobs;
  return std::max(1u, std::thread::hardware_concurrency());
}

void PrintSummary(std::ostream& err, const RunTotals& totals, std::size_t writtenWithDamage,
                  double seconds) {
  err << kProgram << ": " << totals.written << " written, " << totals.failed << " failed, "
      << totals.skipped << " skipped in " << std::fixed << std::setprecision(2) << seconds << " s";
  if (writtenWithDamage > 0) err << "; decoded with damage: " << writtenWithDamage;
  err << '\n' << std::flush;
}

int RunFiles(const CommandLine& commandLine, bool foldersRead, std::ostream& err,
             ErrorStream errKind) {
  const auto start = std::chrono::steady_clock::now();
  ConsoleReporter reporter(err, errKind == ErrorStream::Terminal);
  // The settings hold their own copy of the command line, so a new value text set during the run
  // does not reach commandLine.
  CommandLineSettings settings(commandLine);
  const RunTotals totals = RunBatch(commandLine.files, settings, reporter,
                                    {commandLine.batch, JobsFor(commandLine), commandLine.keepGoing});
  // Left to its destructor, the reporter would clear the line only after the summary had been
  // printed behind it.
  reporter.ClearProgress();
  if (errKind != ErrorStream::File || commandLine.verbose) {
    PrintSummary(err, totals, reporter.WrittenWithDamage(),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // One failed or skipped entry, an early stop or an unread folder is enough for status 1: 9 files
  // written and 1 skipped is not a complete run.
  const bool allWritten =
      foldersRead && !totals.stopped && totals.failed == 0 && totals.skipped == 0;
  return allWritten ? kAllWritten : kSomeNotWritten;
}

}  // namespace

// A missing or empty TERM counts as unable to erase, the same as dumb. TERM is not looked at when
// the stream is no terminal.
ErrorStream ErrorStreamKind(bool isTerminal, const char* term) {
  if (!isTerminal) return ErrorStream::File;
  const bool canErase = term && *term && std::string_view(term) != "dumb";
  return canErase ? ErrorStream::Terminal : ErrorStream::TerminalWithoutErase;
}

int RunBatchCommand(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err, ErrorStream errKind) {
  return RunBatchCommand(arguments, std::cin, out, err, errKind);
}

int RunBatchCommand(const std::vector<std::string>& arguments, std::istream& in,
                    std::ostream& out, std::ostream& err, ErrorStream errKind) {
  CommandLine commandLine;
  try {
    commandLine = ParseCommandLine(arguments);
  } catch (const UsageError& error) {
    err << kProgram << ": " << error.what() << "\nTry '" << kProgram << " --help'.\n";
    return kUsageError;
  }
  // Help and version requests skip the lists, so they neither wait on standard input nor fail over
  // a list that cannot be read.
  if (commandLine.action == CommandAction::Run) {
    try {
      ExpandFileLists(commandLine, in);
    } catch (const FileListError& error) {
      err << kProgram << ": " << error.what() << '\n';
      return kUsageError;
    }
  }
  switch (commandLine.action) {
    case CommandAction::Help: return WriteText(kHelp, out, err);
    case CommandAction::Version: return WriteText(VersionText(kProgram), out, err);
    case CommandAction::Run: break;
  }
  // Folders are expanded after the lists, so folder names that came from a list are covered too.
  // Without --recursive the call is skipped and the flag is true.
  const bool foldersRead = !commandLine.recursive || ExpandFolders(commandLine, err);
  return RunFiles(commandLine, foldersRead, err, errKind);
}

}  // namespace crovanta
