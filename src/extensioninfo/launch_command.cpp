#include "extensioninfo/launch_command.h"

#include "extensioninfo/program_paths.h"
#include "extensioninfo/text_rules.h"

namespace crovanta::extensioninfo {

namespace {

constexpr char kPlaceholder = '|';

// Splits the expanded template behind its first ".exe", when a double quote, a
// blank or the end follows it; otherwise both parts stay empty.
LaunchCommand SplitAtProgram(const std::string& expanded) {
  const std::size_t exe = LowerAscii(expanded).find(".exe");
  if (exe == std::string::npos) {
    return {};
  }
  const std::size_t programEnd = exe + 4;
  if (programEnd == expanded.size()) {
    return {expanded, {}};
  }
  if (expanded[programEnd] != '"' && expanded[programEnd] != ' ') {
    return {};
  }
  std::string program = expanded.substr(0, programEnd);
  if (program.starts_with('"')) {
    program.erase(0, 1);
  }
  return {program, expanded.substr(programEnd + 1)};
}

std::string QuotedWithQuotesDoubled(const std::string& address) {
  std::string quoted = "\"";
  for (char c : address) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  return quoted + '"';
}

// The first placeholder gives way to the address: its characters up to the next
// double quote (kept, so a quoted placeholder keeps its quotes), else up to the
// next blank, else to the end.
void ReplaceFirstPlaceholder(std::string& parameters, std::size_t at,
                             const std::string& address) {
  std::size_t end = parameters.find('"', at + 1);
  if (end == std::string::npos) {
    end = parameters.find(' ', at + 1);
  }
  parameters.erase(at, end == std::string::npos ? std::string::npos : end - at);
  parameters.insert(at, address);
}

// A further placeholder vanishes with the quotes around it: up to and through
// the next double quote together with a double quote just before it, else up
// to the next blank, else to the end. Nothing before `protectedEnd` is touched.
void RemovePlaceholder(std::string& parameters, std::size_t at, std::size_t protectedEnd) {
  const std::size_t quote = parameters.find('"', at + 1);
  if (quote != std::string::npos) {
    parameters.erase(at, quote - at + 1);
  } else {
    const std::size_t blank = parameters.find(' ', at + 1);
    parameters.erase(at, blank == std::string::npos ? std::string::npos : blank - at);
  }
  if (at > protectedEnd && parameters[at - 1] == '"') {
    parameters.erase(at - 1, 1);
  }
}

std::string PutAddressIntoParameters(std::string parameters, const std::string& address) {
  const std::size_t first = parameters.find(kPlaceholder);
  if (first == std::string::npos) {
    return parameters + ' ' + QuotedWithQuotesDoubled(address);
  }
  ReplaceFirstPlaceholder(parameters, first, address);
  // Further placeholders are searched for behind the address only, so that an
  // address holding the marker character comes through whole.
  const std::size_t behindAddress = first + address.size();
  for (std::size_t at = parameters.find(kPlaceholder, behindAddress); at != std::string::npos;
       at = parameters.find(kPlaceholder, behindAddress)) {
    RemovePlaceholder(parameters, at, behindAddress);
  }
  return Trim(parameters);
}

}  // namespace

LaunchCommand BuildLaunchCommand(const platform::Shell& shell, const std::string& commandTemplate,
                                 const std::string& address) {
  LaunchCommand command = SplitAtProgram(ExpandEnvText(shell, commandTemplate));
  if (!command.program.empty() && !HasDirectoryPart(command.program)) {
    command.program = Trim(FindInSystemFolders(shell, command.program));
  }
  std::string parameters = Trim(command.parameters);
  for (char& c : parameters) {
    if (c == '%') {
      c = kPlaceholder;
    }
  }
  if (!parameters.empty()) {
    command.parameters = PutAddressIntoParameters(parameters, address);
  } else {
    command.parameters = command.program.empty() ? std::string() : address;
  }
  return command;
}

}  // namespace crovanta::extensioninfo
