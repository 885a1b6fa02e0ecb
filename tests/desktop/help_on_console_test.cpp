// crovanta.exe, a window program, answers --help and --version in the console
// of the program that started it, as a command prompt starts it: without
// standard handles of its own.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

HANDLE OpenConsoleScreen() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// A console of the test's own, with a screen: under Wine one needs a display
// (the console tests run on a virtual one).
HANDLE FreshConsoleScreen() {
  FreeConsole();
  AllocConsole();
  return OpenConsoleScreen();
}

// Every line of the screen down to the cursor's, trailing blanks removed.
std::wstring ScreenText(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen, &info)) return {};
  std::wstring text;
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    std::wstring cells(std::size_t(info.dwSize.X), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, cells.data(), DWORD(cells.size()), COORD{0, row}, &read);
    cells.resize(cells.find_last_not_of(L' ') + 1);
    text += cells + L'\n';
  }
  return text;
}

// Starts crovanta.exe with `option` and no standard handles; its exit status.
DWORD RunProgramWithoutHandles(const wchar_t* option) {
  std::wstring command = L"\"" CROVANTA_APP_PATH L"\" " + std::wstring(option);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // all three left empty
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return DWORD(-1);
  }
  WaitForSingleObject(process.hProcess, 60000);
  DWORD status = DWORD(-1);
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

TEST(HelpOnConsoleTest, HelpAndVersionReachTheStartersConsole) {
  const HANDLE screen = FreshConsoleScreen();
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  EXPECT_EQ(RunProgramWithoutHandles(L"--help"), 0u);
  EXPECT_EQ(RunProgramWithoutHandles(L"--version"), 0u);
  const std::wstring text = ScreenText(screen);
  const std::string shown(text.begin(), text.end());  // the texts are ASCII
  EXPECT_NE(shown.find("Usage: crovanta [FILE]..."), std::string::npos) << shown;
  EXPECT_NE(shown.find("crovanta 1.0.0"), std::string::npos) << shown;
  CloseHandle(screen);
}

}  // namespace
