#pragma once
// The options of crovanta-batch, parsed into what the batch run needs.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/batch/batch_run.h"
#include "imaging/settings_source.h"

namespace crovanta {

// A command line the program cannot run; its text goes to the user (exit status 2).
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& text) : std::runtime_error(text) {}
};

enum class CommandAction { Run, Help, Version };

// A --files-from list, and where among the named files its names belong.
struct FileListOption {
  std::size_t position = 0;  // the number of files named before it
  std::string path;          // "-" for standard input
};

struct CommandLine {
  CommandAction action = CommandAction::Run;
  // The texts of the fields the window would show: edges start at "0".
  std::string top = "0";
  std::string bottom = "0";
  std::string left = "0";
  std::string right = "0";
  ResizeChoice choice = ResizeChoice::None;
  std::string newValue;
  BatchOptions batch;
  // Files worked on at once; 0 means one per processor.
  unsigned jobs = 0;
  // Go on past a file that fails instead of stopping there.
  bool keepGoing = false;
  // The summary line also when standard error is not a terminal.
  bool verbose = false;
  // Folders among the files stand for the pictures in them (folder_arguments.h).
  bool recursive = false;
  std::vector<std::string> files;
  // Read after parsing (file_lists.h), so --null applies wherever it stands.
  std::vector<FileListOption> fileLists;
  bool nullSeparated = false;
};

// Raises UsageError for an unknown option, a missing or bad value, or neither
// files nor a file list.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The settings as the window would hold them after the user typed the options.
class CommandLineSettings : public SettingsSource {
 public:
  explicit CommandLineSettings(const CommandLine& commandLine) : commandLine_(commandLine) {}
  std::string FieldText(SettingField field) const override;
  ResizeChoice Choice() const override { return commandLine_.choice; }
  void SetNewValueText(const std::string& text) override { commandLine_.newValue = text; }

 private:
  CommandLine commandLine_;
};

}  // namespace crovanta
