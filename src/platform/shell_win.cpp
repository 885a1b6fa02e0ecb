// The shell services on Windows: the system's own calls.
#include "platform/shell.h"
#include "platform/utf16_text_win.h"

#include <shellapi.h>

#include <array>
#include <cstdint>
#include <cwchar>

namespace crovanta::platform {

namespace {

// Room for the system and Windows folder names, terminating null included.
constexpr UINT kFolderRoomChars = 260;
// ShellExecuteW reports success with a value above this.
constexpr std::uintptr_t kLastShellError = 32;

using FolderCall = UINT(WINAPI*)(LPWSTR, UINT);

std::string FolderName(FolderCall call) {
  std::array<wchar_t, kFolderRoomChars> buffer{};
  const UINT length = call(buffer.data(), kFolderRoomChars);
  // On success both folder calls return the length without the null, but on a short buffer the
  // needed size with it. A 259-character path returns 259 and passes; a 260-character one returns
  // 261 and gives "".
  if (length == 0 || length >= kFolderRoomChars) {
    return {};
  }
  return Utf8FromWide(buffer.data(), length);
}

class WindowsShell : public Shell {
 public:
  std::optional<std::string> ExpandEnvironment(const std::string& text,
                                               std::size_t room) const override {
    // The call takes its size as a DWORD, so a larger room would be cut by the cast below.
    if (room == 0 || room > MAXDWORD) {
      return std::nullopt;
    }
    std::wstring buffer(room, L'\0');
    const DWORD needed = ExpandEnvironmentStringsW(WideFromUtf8(text).c_str(), buffer.data(),
                                                   static_cast<DWORD>(room));
    // The count includes the terminating null: with a room of 10, nine characters give 10 and
    // pass, ten give 11 and are refused. It counts UTF-16 units, so the UTF-8 result can have more
    // bytes than `room`.
    if (needed == 0 || needed > room) {
      return std::nullopt;
    }
    return Utf8FromWide(buffer.c_str(), std::wcslen(buffer.c_str()));
  }

  std::string SystemFolder() const override { return FolderName(GetSystemDirectoryW); }
  std::string WindowsFolder() const override { return FolderName(GetWindowsDirectoryW); }

  bool IsExistingFile(const std::string& path) const override {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  bool StartProgram(const std::string& program, const std::string& parameters) const override {
    const std::wstring file = WideFromUtf8(program);
    const std::wstring commandLine = WideFromUtf8(parameters);
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", file.c_str(), commandLine.c_str(),
                                           nullptr, SW_SHOW);
    // The HINSTANCE is only a status number here, not a module: 32 is still an error, 33 already a
    // success.
    return reinterpret_cast<std::uintptr_t>(result) > kLastShellError;
  }
};

}  // namespace

const Shell& SystemShell() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const WindowsShell shell;
  return shell;
}

}  // namespace crovanta::platform
