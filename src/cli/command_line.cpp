#include "cli/command_line.h"

#include <getopt.h>

#include <algorithm>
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

// Options that take no value are told apart from those that do by getopt's
// table; every value-taking option accepts "--name value", "--name=value" and,
// for the short ones, "-j4" and "-j 4", as GNU tools do.
enum OptionCode : int {
  kTop = 1000, kBottom, kLeft, kRight, kWidth, kHeight, kFormat, kFilesFrom, kOutDir,
  kNull, kAutoOrient, kSrgb, kHelp, kVersion,
};

constexpr option kLongOptions[] = {
    {"top", required_argument, nullptr, kTop},
    {"bottom", required_argument, nullptr, kBottom},
    {"left", required_argument, nullptr, kLeft},
    {"right", required_argument, nullptr, kRight},
    {"width", required_argument, nullptr, kWidth},
    {"height", required_argument, nullptr, kHeight},
    {"format", required_argument, nullptr, kFormat},
    {"files-from", required_argument, nullptr, kFilesFrom},
    {"out-dir", required_argument, nullptr, kOutDir},
    {"jobs", required_argument, nullptr, 'j'},
    {"keep-going", no_argument, nullptr, 'k'},
    {"verbose", no_argument, nullptr, 'v'},
    {"recursive", no_argument, nullptr, 'r'},
    {"null", no_argument, nullptr, kNull},
    {"auto-orient", no_argument, nullptr, kAutoOrient},
    {"srgb", no_argument, nullptr, kSrgb},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// "-" first: files come back in place (code 1), so a --files-from list keeps
// its position among them; ":" next: a missing value is told from an unknown option.
constexpr char kShortOptions[] = "-:hj:krv";

std::string LongName(int code) {
  for (const option& entry : kLongOptions) {
    if (entry.name && entry.val == code) return std::string("--") + entry.name;
  }
  return std::string("-") + char(code);
}

// The long options whose names start with what the user wrote ("--fo" for
// --format): getopt_long takes a unique abbreviation and refuses an ambiguous one.
std::vector<const option*> LongOptionsStartingWith(const std::string& written) {
  const std::string name = written.substr(2, written.find('=') - 2);
  std::vector<const option*> found;
  for (const option& entry : kLongOptions) {
    if (entry.name && std::string_view(entry.name).substr(0, name.size()) == name) {
      found.push_back(&entry);
    }
  }
  return found;
}

// Whether getopt's complaint is about the long option `argument`: optopt is 0
// for a name it does not know and the option's code for a misused one. (For a
// short option inside a bundle, `argument` may still be the one before it.)
bool IsAboutLongOption(const std::string& argument, int code) {
  if (argument.rfind("--", 0) != 0) return false;
  const std::vector<const option*> found = LongOptionsStartingWith(argument);
  return code == 0 || (found.size() == 1 && found.front()->val == code);
}

// getopt's complaint in our words. Libraries differ on a value given to an
// option that takes none ("--verbose=yes": glibc says unknown, others say
// missing), so the long option's own table entry decides.
UsageError Complaint(const std::string& argument, int code, bool valueMissing) {
  if (!IsAboutLongOption(argument, code)) {
    if (valueMissing) return UsageError(LongName(code) + " needs a value");
    return UsageError(std::string("unknown option -") + char(code));
  }
  const std::vector<const option*> found = LongOptionsStartingWith(argument);
  const std::string written = argument.substr(0, argument.find('='));
  if (found.size() > 1) return UsageError("ambiguous option " + written);
  if (found.empty()) return UsageError("unknown option " + written);
  const std::string name = std::string("--") + found.front()->name;
  if (found.front()->has_arg == no_argument) return UsageError(name + " takes no value");
  return UsageError(name + " needs a value");
}

void ApplyOption(int code, const std::string& value, CommandLine& result) {
  const std::string name = LongName(code);
  auto pixels = [&]() { return CheckedPixelCount(name, value); };
  auto resize = [&](ResizeChoice choice) {
    if (result.choice != ResizeChoice::None && result.choice != choice) {
      throw UsageError("--width and --height cannot be used together");
    }
    result.choice = choice;
    result.newValue = pixels();
  };
  switch (code) {
    case kTop: result.top = pixels(); break;
    case kBottom: result.bottom = pixels(); break;
    case kLeft: result.left = pixels(); break;
    case kRight: result.right = pixels(); break;
    case kWidth: resize(ResizeChoice::Width); break;
    case kHeight: resize(ResizeChoice::Height); break;
    case 'j': result.jobs = CheckedJobs(value); break;
    case 'k': result.keepGoing = true; break;
    case 'v': result.verbose = true; break;
    case 'r': result.recursive = true; break;
    case kNull: result.nullSeparated = true; break;
    case kAutoOrient: result.batch.autoOrient = true; break;
    case kSrgb: result.batch.convertToSrgb = true; break;
    case kFormat: result.batch.format = CheckedFormat(value); break;
    case kFilesFrom:
      if (value.empty()) throw UsageError("--files-from needs a file, or - for standard input");
      result.fileLists.push_back({result.files.size(), value});
      break;
    case kOutDir:
      if (value.empty()) throw UsageError("--out-dir needs a folder");
      result.batch.outputFolder = value;
      break;
  }
}

// getopt keeps its place in globals; each parse starts it afresh and says
// nothing itself (the messages are ours).
class OptionScan {
 public:
  explicit OptionScan(const std::vector<std::string>& arguments) : texts_(arguments) {
    texts_.insert(texts_.begin(), "crovanta-batch");
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
    optind = 0;
    opterr = 0;
  }

  // The next option's code, 1 for a file, -1 at the end.
  int Next() { return getopt_long(Count(), pointers_.data(), kShortOptions, kLongOptions, nullptr); }
  std::string Value() const { return optarg ? optarg : ""; }
  // The argument getopt looked at last.
  std::string Current() const { return texts_[std::size_t(std::min(optind, Count()) - 1)]; }
  // What follows "--".
  std::vector<std::string> Rest() const {
    return {texts_.begin() + std::min(optind, Count()), texts_.end()};
  }

 private:
  int Count() const { return int(texts_.size()); }

  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  OptionScan scan(arguments);
  for (int code = scan.Next(); code != -1; code = scan.Next()) {
    switch (code) {
      case 1: result.files.push_back(scan.Value()); break;
      case 'h':
      case kHelp: result.action = CommandAction::Help; return result;
      case kVersion: result.action = CommandAction::Version; return result;
      case ':':
      case '?': throw Complaint(scan.Current(), optopt, code == ':');
      default: ApplyOption(code, scan.Value(), result);
    }
  }
  for (std::string& file : scan.Rest()) result.files.push_back(std::move(file));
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
