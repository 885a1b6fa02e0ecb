#include "cli/command_line.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace crovanta {
namespace {

// Pixel counts are what the window's digit-only fields take: 0 to 2^31 - 1.
std::string CheckedPixelCount(std::string_view option, const std::string& value) {
  bool valid = !value.empty() && value.size() <= 10;
  std::int64_t number = 0;
  for (const char c : value) {
    valid = valid && c >= '0' && c <= '9';
    if (valid) number = number * 10 + (c - '0');
  }
  if (!valid || number > std::numeric_limits<std::int32_t>::max()) {
    throw UsageError(std::string(option) + " needs a whole number of pixels from 0 to 2147483647, not \"" +
                     value + "\"");
  }
  return value;
}

unsigned CheckedJobs(const std::string& value) {
  unsigned jobs = 0;
  bool valid = !value.empty() && value.size() <= 4;
  for (const char c : value) {
    valid = valid && c >= '0' && c <= '9';
    if (valid) jobs = jobs * 10 + unsigned(c - '0');
  }
  if (!valid || jobs == 0) throw UsageError("--jobs needs a number of files from 1 to 9999, not \"" + value + "\"");
  return jobs;
}

ResultFormat CheckedFormat(const std::string& value) {
  if (const std::optional<ResultFormat> format = ResultFormatNamed(value)) return *format;
  throw UsageError("--format takes png, bmp or jpg, not \"" + value + "\"");
}

// Walks the arguments; an option's value comes as "--name=value" or as the next argument.
class ArgumentWalk {
 public:
  explicit ArgumentWalk(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  bool Done() const { return next_ >= arguments_.size(); }
  const std::string& Take() { return arguments_[next_++]; }

  std::string ValueOf(std::string_view option, const std::optional<std::string>& inlineValue) {
    if (inlineValue) return *inlineValue;
    if (Done()) throw UsageError(std::string(option) + " needs a value");
    return Take();
  }

 private:
  const std::vector<std::string>& arguments_;
  std::size_t next_ = 0;
};

void ApplyOption(const std::string& name, ArgumentWalk& walk,
                 const std::optional<std::string>& inlineValue, CommandLine& result) {
  auto pixels = [&]() { return CheckedPixelCount(name, walk.ValueOf(name, inlineValue)); };
  auto resize = [&](ResizeChoice choice) {
    if (result.choice != ResizeChoice::None && result.choice != choice) {
      throw UsageError("--width and --height cannot be used together");
    }
    result.choice = choice;
    result.newValue = pixels();
  };
  if (name == "--top") {
    result.top = pixels();
  } else if (name == "--bottom") {
    result.bottom = pixels();
  } else if (name == "--left") {
    result.left = pixels();
  } else if (name == "--right") {
    result.right = pixels();
  } else if (name == "--width") {
    resize(ResizeChoice::Width);
  } else if (name == "--height") {
    resize(ResizeChoice::Height);
  } else if (name == "--jobs" || name == "-j") {
    result.jobs = CheckedJobs(walk.ValueOf("--jobs", inlineValue));
  } else if (name == "--format") {
    result.batch.format = CheckedFormat(walk.ValueOf(name, inlineValue));
  } else if (name == "--files-from") {
    result.fileLists.push_back({result.files.size(), walk.ValueOf(name, inlineValue)});
    if (result.fileLists.back().path.empty()) {
      throw UsageError("--files-from needs a file, or - for standard input");
    }
  } else if (name == "--out-dir") {
    const std::string folder = walk.ValueOf(name, inlineValue);
    if (folder.empty()) throw UsageError("--out-dir needs a folder");
    result.batch.outputFolder = folder;
  } else {
    throw UsageError("unknown option " + name);
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  ArgumentWalk walk(arguments);
  bool optionsEnded = false;
  while (!walk.Done()) {
    const std::string& argument = walk.Take();
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      result.files.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      result.action = CommandAction::Help;
      return result;
    } else if (argument == "--version") {
      result.action = CommandAction::Version;
      return result;
    } else if (argument == "--keep-going" || argument == "-k") {
      result.keepGoing = true;
    } else if (argument == "--verbose" || argument == "-v") {
      result.verbose = true;
    } else if (argument == "--null") {
      result.nullSeparated = true;
    } else if (argument == "--auto-orient") {
      result.batch.autoOrient = true;
    } else {
      const std::size_t equals = argument.find('=');
      std::optional<std::string> inlineValue;
      if (equals != std::string::npos) inlineValue = argument.substr(equals + 1);
      ApplyOption(argument.substr(0, equals), walk, inlineValue, result);
    }
  }
  if (result.files.empty() && result.fileLists.empty()) throw UsageError("no files given");
  return result;
}

std::string CommandLineSettings::FieldText(SettingField field) const {
  switch (field) {
    case SettingField::Top: return commandLine_.top;
    case SettingField::Bottom: return commandLine_.bottom;
    case SettingField::Left: return commandLine_.left;
    case SettingField::Right: return commandLine_.right;
    case SettingField::NewValue: break;
  }
  return commandLine_.newValue;
}

}  // namespace crovanta
