// crovanta-batch on Windows: the batch of "Execute" from the command line.
#include <io.h>
#include <windows.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/batch_command.h"
#include "imaging/files/interruption.h"

namespace {

std::string Utf8FromWide(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(size > 0 ? std::size_t(size) : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.resize(utf8.size() - 1);
  return utf8;
}

}  // namespace

// The wide entry point: file names reach the image core as UTF-8, whatever the code page.
int wmain(int argc, wchar_t** argv) {
  crovanta::InstallInterruptionHandlers();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8FromWide(argv[i]));
  return crovanta::RunBatchCommand(arguments, std::cout, std::cerr, _isatty(_fileno(stderr)) != 0);
}
