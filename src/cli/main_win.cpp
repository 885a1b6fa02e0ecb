// crovanta-batch on Windows: the batch of "Execute" from the command line.
#include <windows.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/batch_command.h"
#include "cli/console_output.h"
#include "imaging/files/interruption.h"

namespace {

std::string Utf8FromWide(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(size > 0 ? std::size_t(size) : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.resize(utf8.size() - 1);
  return utf8;
}

// Standard error in a console takes the batch's UTF-8 through the console's
// wide-character output for as long as this lives; elsewhere it stays bytes.
class ConsoleStandardError {
 public:
  ConsoleStandardError() : console_(GetStdHandle(STD_ERROR_HANDLE)) {
    if (!IsConsole()) return;
    buffer_ = crovanta::MakeConsoleBuffer(GetStdHandle(STD_ERROR_HANDLE), console_.kind());
    original_ = std::cerr.rdbuf(buffer_.get());
  }
  ~ConsoleStandardError() {
    if (!original_) return;
    std::cerr.flush();
    std::cerr.rdbuf(original_);
  }
  ConsoleStandardError(const ConsoleStandardError&) = delete;
  ConsoleStandardError& operator=(const ConsoleStandardError&) = delete;

  bool IsConsole() const { return console_.kind() != crovanta::ConsoleKind::None; }

 private:
  crovanta::ConsoleOutput console_;
  std::unique_ptr<std::streambuf> buffer_;
  std::streambuf* original_ = nullptr;
};

}  // namespace

// The wide entry point: file names reach the image core as UTF-8, whatever the code page.
int wmain(int argc, wchar_t** argv) {
  crovanta::InstallInterruptionHandlers();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8FromWide(argv[i]));
  const ConsoleStandardError standardError;
  return crovanta::RunBatchCommand(arguments, std::cout, std::cerr, standardError.IsConsole());
}
