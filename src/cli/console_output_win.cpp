#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "cli/console_output.h"

namespace crovanta {
namespace {

constexpr std::string_view kEraseToLineEnd = "\x1b[K";

// How many bytes at the end of text begin a UTF-8 sequence that is not
// complete yet: they wait for the next write.
std::size_t IncompleteUtf8Tail(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

// An escape character at the very end may open the erase sequence.
std::size_t IncompleteEraseTail(std::string_view text) {
  for (std::size_t length = kEraseToLineEnd.size() - 1; length > 0; --length) {
    if (text.size() >= length && text.substr(text.size() - length) == kEraseToLineEnd.substr(0, length))
      return length;
  }
  return 0;
}

class ConsoleBuffer : public std::streambuf {
 public:
  ConsoleBuffer(HANDLE console, ConsoleKind kind) : console_(console), kind_(kind) {}
  ~ConsoleBuffer() override { Write(pending_); }

 protected:
  int_type overflow(int_type byte) override {
    if (!traits_type::eq_int_type(byte, traits_type::eof())) pending_ += traits_type::to_char_type(byte);
    return traits_type::not_eof(byte);
  }

  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    pending_.append(bytes, std::size_t(count));
    return count;
  }

  int sync() override {
    const std::string_view text = pending_;
    const std::size_t held = std::max(IncompleteUtf8Tail(text),
                                      kind_ == ConsoleKind::Plain ? IncompleteEraseTail(text) : 0);
    Write(text.substr(0, text.size() - held));
    pending_.erase(0, pending_.size() - held);
    return 0;
  }

 private:
  void Write(std::string_view text) {
    if (kind_ != ConsoleKind::Plain) return WriteWide(text);
    for (std::size_t at; (at = text.find(kEraseToLineEnd)) != std::string_view::npos;) {
      WriteWide(text.substr(0, at));
      EraseToLineEnd();
      text.remove_prefix(at + kEraseToLineEnd.size());
    }
    WriteWide(text);
  }

  void WriteWide(std::string_view utf8) {
    if (utf8.empty()) return;
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), size);
    DWORD written = 0;
    WriteConsoleW(console_, wide.data(), DWORD(wide.size()), &written, nullptr);
  }

  // Blanks the cursor's line from the cursor on; the cursor stays.
  void EraseToLineEnd() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console_, &info)) return;
    const DWORD cells = DWORD(info.dwSize.X - info.dwCursorPosition.X);
    DWORD done = 0;
    FillConsoleOutputCharacterW(console_, L' ', cells, info.dwCursorPosition, &done);
    FillConsoleOutputAttribute(console_, info.wAttributes, cells, info.dwCursorPosition, &done);
  }

  HANDLE console_;
  ConsoleKind kind_;
  std::string pending_;
};

// Whether the console carries out escape sequences: an erase to the end of the
// line leaves the cursor where it was, printed it moves the cursor on. What a
// console that only claims the mode printed is blanked again.
bool ReadsEscapeSequences(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO before;
  CONSOLE_SCREEN_BUFFER_INFO after;
  if (!GetConsoleScreenBufferInfo(console, &before)) return false;
  DWORD written = 0;
  WriteConsoleW(console, L"\x1b[K", 3, &written, nullptr);
  if (!GetConsoleScreenBufferInfo(console, &after)) return false;
  if (after.dwCursorPosition.X == before.dwCursorPosition.X &&
      after.dwCursorPosition.Y == before.dwCursorPosition.Y)
    return true;
  FillConsoleOutputCharacterW(console, L' ', written, before.dwCursorPosition, &written);
  SetConsoleCursorPosition(console, before.dwCursorPosition);
  return false;
}

}  // namespace

ConsoleOutput::ConsoleOutput(void* handle) : handle_(handle) {
  // The NUL device counts as a character device (_isatty says yes) but has no
  // console mode; a file or a pipe has none either.
  DWORD mode = 0;
  if (!GetConsoleMode(handle_, &mode)) return;
  originalMode_ = mode;
  kind_ = ConsoleKind::Plain;
  // Older consoles refuse the mode; some accept it and still print the sequences.
  if (!SetConsoleMode(handle_, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return;
  if (ReadsEscapeSequences(handle_)) {
    kind_ = ConsoleKind::VirtualTerminal;
  } else {
    SetConsoleMode(handle_, mode);
  }
}

ConsoleOutput::~ConsoleOutput() {
  if (kind_ == ConsoleKind::VirtualTerminal) SetConsoleMode(handle_, DWORD(originalMode_));
}

std::unique_ptr<std::streambuf> MakeConsoleBuffer(void* handle, ConsoleKind kind) {
  return std::make_unique<ConsoleBuffer>(handle, kind);
}

}  // namespace crovanta
