// crovanta-batch's standard error on Windows: which outputs count as a console,
// what a console shows of the batch's UTF-8 and progress line, and the bytes
// a file or a pipe receives from the real program.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "cli/console_output.h"

namespace crovanta {
namespace {

// Greek and Cyrillic together: no single code page holds both.
const std::string kNameUtf8 = "\xCE\xA9\xD0\xBC\xD0\xB5\xD0\xB3\xD0\xB0.png";  // "Ωмега.png"
const std::wstring kNameWide = L"\u03A9\u043C\u0435\u0433\u0430.png";

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

HANDLE OpenConsoleScreen() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// The console of this test: the one it was started with, or a new one. Under
// Wine a program started from a pipe has a console without a screen, and a
// new one needs a display (the Windows tests run on a virtual one).
HANDLE ConsoleScreen() {
  static const HANDLE screen = [] {
    const HANDLE inherited = OpenConsoleScreen();
    DWORD mode = 0;
    if (GetConsoleMode(inherited, &mode)) return inherited;
    FreeConsole();
    AllocConsole();
    return OpenConsoleScreen();
  }();
  return screen;
}

// The cursor's line of the console, as far as the cursor got plus `extra` cells.
std::wstring CursorLine(HANDLE screen, SHORT extra) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  EXPECT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
  std::wstring cells(std::size_t(info.dwCursorPosition.X + extra), L'?');
  DWORD read = 0;
  ReadConsoleOutputCharacterW(screen, cells.data(), DWORD(cells.size()),
                              COORD{0, info.dwCursorPosition.Y}, &read);
  cells.resize(read);
  return cells;
}

TEST(ConsoleOutputTest, OnlyARealConsoleCountsAsOne) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  const Handle pipeRead(readEnd);
  const Handle pipeWrite(writeEnd);
  const auto file = std::filesystem::temp_directory_path() / "crovanta-console-test.txt";
  const Handle fileHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  const Handle nul(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  for (HANDLE notConsole : {pipeWrite.get(), fileHandle.get(), nul.get()}) {
    ASSERT_NE(notConsole, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ConsoleOutput(notConsole).kind(), ConsoleKind::None);
  }
  ASSERT_NE(ConsoleScreen(), INVALID_HANDLE_VALUE);
  EXPECT_NE(ConsoleOutput(ConsoleScreen()).kind(), ConsoleKind::None);
}

// Both ways of redrawing the progress line: the program's own erase, and the
// console's escape sequences where ConsoleOutput could switch them on.
TEST(ConsoleOutputTest, ConsoleShowsNamesInAnyScriptAndRedrawsTheProgressLine) {
  const HANDLE screen = ConsoleScreen();
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  const ConsoleOutput chosen(screen);
  for (const ConsoleKind kind : {ConsoleKind::Plain, chosen.kind()}) {
    SCOPED_TRACE(int(kind));
    const std::unique_ptr<std::streambuf> buffer = MakeConsoleBuffer(screen, kind);
    std::ostream err(buffer.get());
    err << "\n[1/2] a long progress line about " << kNameUtf8 << std::flush;
    err << "\r\x1b[K" << std::flush;
    // A name may reach the buffer split inside a character.
    for (const char byte : kNameUtf8) err << byte << std::flush;
    err << ": gone" << std::flush;
    EXPECT_EQ(CursorLine(screen, 30), kNameWide + L": gone" + std::wstring(30, L' '));
  }
}

std::filesystem::path MissingFile() {
  return std::filesystem::temp_directory_path() / "crovanta-console-run" / kNameWide;
}

// Runs the real crovanta-batch on MissingFile() with standard error into errorOutput.
void RunBatchOnMissingFile(HANDLE errorOutput) {
  std::filesystem::create_directories(MissingFile().parent_path());
  std::wstring command = L"\"" CROVANTA_BATCH_PATH L"\" \"" + MissingFile().wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = errorOutput;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &process));
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  EXPECT_EQ(status, 1u);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// The one message, in UTF-8, with the line end of a Windows text stream.
std::string ExpectedMessage() {
  const std::u8string name = MissingFile().u8string();
  return std::string(name.begin(), name.end()) + ": not an existing file; skipped\r\n";
}

TEST(ConsoleOutputTest, FileAndPipeReceiveTheMessagesAsUtf8Bytes) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const auto path = std::filesystem::temp_directory_path() / "crovanta-console-errors.txt";
  {
    const Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                  CREATE_ALWAYS, 0, nullptr));
    ASSERT_NE(file.get(), INVALID_HANDLE_VALUE);
    RunBatchOnMissingFile(file.get());
  }
  std::ifstream written(path, std::ios::binary);
  const std::string fromFile((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  written.close();
  std::filesystem::remove(path);
  EXPECT_EQ(fromFile, ExpectedMessage());

  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherited, 1 << 16));
  const Handle pipeRead(readEnd);
  RunBatchOnMissingFile(writeEnd);
  CloseHandle(writeEnd);
  std::string fromPipe;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(pipeRead.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) fromPipe.append(chunk, read);
  EXPECT_EQ(fromPipe, ExpectedMessage());
}

}  // namespace
}  // namespace crovanta
