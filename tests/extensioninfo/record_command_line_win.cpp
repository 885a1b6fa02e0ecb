// A stand-in browser: writes the command line it was started with, as UTF-16,
// to the file that CROVANTA_RECORD_FILE names. It writes a file beside it
// first and renames it, so the reader never sees half a command line.
#include <windows.h>

#include <string>

int wmain() {
  wchar_t recordFile[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"CROVANTA_RECORD_FILE", recordFile, MAX_PATH) == 0) {
    return 2;
  }
  const std::wstring partFile = std::wstring(recordFile) + L".part";
  const HANDLE file = CreateFileW(partFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return 3;
  }
  const std::wstring commandLine = GetCommandLineW();
  DWORD written = 0;
  const BOOL wrote = WriteFile(file, commandLine.data(),
                               static_cast<DWORD>(commandLine.size() * sizeof(wchar_t)), &written,
                               nullptr);
  CloseHandle(file);
  return wrote && MoveFileExW(partFile.c_str(), recordFile, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
