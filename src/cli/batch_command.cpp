#include "cli/batch_command.h"

#include <exception>

#include "cli/command_line.h"
#include "imaging/batch_run.h"
#include "version/version.h"

namespace crovanta {
namespace {

constexpr const char* kProgram = "crovanta-batch";

constexpr const char* kHelp =
    "Usage: crovanta-batch [OPTION]... FILE...\n"
    "Cuts pixels off the four edges of BMP, PNG, JPEG and GIF images, resizes them\n"
    "if asked, and writes each result into a folder \"new files\" beside its source.\n"
    "BMP and PNG sources keep their format; JPEG and GIF sources become .jpg.\n"
    "\n"
    "  --top N, --bottom N, --left N, --right N\n"
    "                   pixels to cut off that edge (default 0)\n"
    "  --width N        make the result N pixels wide, the height following the\n"
    "                   picture's proportions; 0 keeps the size\n"
    "  --height N       make the result N pixels high, the width following; 0 keeps\n"
    "                   the size\n"
    "  --format F       write every result as F (png, bmp or jpg), whatever its source\n"
    "  --out-dir DIR    write the results into DIR instead of \"new files\"; DIR is\n"
    "                   created when missing, but its parent must exist; results of\n"
    "                   the same name replace each other, the later file wins\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "An existing result of the same name is replaced. Files that cannot be read\n"
    "are reported on standard error; a damaged file stops the run there, and the\n"
    "results written before it stay.\n"
    "Exit status: 0 when every file was written, 1 when any was not, 2 for a\n"
    "usage error.\n";

// Messages, progress and errors on standard error, each message prefixed with
// the file it is about. The progress line is redrawn in place and cleared
// before any message so the two never share a line.
class ConsoleReporter : public Notifier, public BatchProgress {
 public:
  ConsoleReporter(std::ostream& err, bool showProgress) : err_(err), showProgress_(showProgress) {}
  ~ConsoleReporter() override { ClearProgress(); }

  void EntryStarted(std::size_t index, std::size_t count, const std::string& path) override {
    current_ = path;
    if (!showProgress_) return;
    ClearProgress();
    err_ << '[' << index + 1 << '/' << count << "] " << path << std::flush;
    progressShown_ = true;
  }

  void EntrySkipped(std::size_t, const std::string& path) override {
    Line(path, "not an existing file; skipped");
  }

  void ShowMessage(const std::string& text) override { Line(current_, text); }

  const std::string& Current() const { return current_; }

  void Line(const std::string& path, const std::string& text) {
    ClearProgress();
    err_ << path << ": " << text << '\n' << std::flush;
  }

 private:
  void ClearProgress() {
    if (progressShown_) err_ << "\r\x1b[K" << std::flush;
    progressShown_ = false;
  }

  std::ostream& err_;
  bool showProgress_;
  bool progressShown_ = false;
  std::string current_;
};

int RunFiles(const CommandLine& commandLine, std::ostream& err, bool errIsTerminal) {
  CommandLineSettings settings(commandLine);
  ConsoleReporter reporter(err, errIsTerminal);
  try {
    const BatchReport report =
        RunBatch(commandLine.files, settings, reporter, commandLine.batch, &reporter);
    return report.notWritten.empty() ? kAllWritten : kSomeNotWritten;
  } catch (const std::exception& error) {
    // The run ends at the entry that raised; results written before it stay.
    reporter.Line(reporter.Current(), error.what());
    return kSomeNotWritten;
  }
}

}  // namespace

int RunBatchCommand(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err, bool errIsTerminal) {
  CommandLine commandLine;
  try {
    commandLine = ParseCommandLine(arguments);
  } catch (const UsageError& error) {
    err << kProgram << ": " << error.what() << "\nTry '" << kProgram << " --help'.\n";
    return kUsageError;
  }
  switch (commandLine.action) {
    case CommandAction::Help: out << kHelp; return kAllWritten;
    case CommandAction::Version:
      out << kProgram << ' ' << VersionAndBuild() << '\n';
      return kAllWritten;
    case CommandAction::Run: break;
  }
  return RunFiles(commandLine, err, errIsTerminal);
}

}  // namespace crovanta
