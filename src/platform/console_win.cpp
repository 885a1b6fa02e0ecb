// A window program on Windows borrows the console of the program that started
// it for its command-line answers. The C run-time's standard output of a
// window program has no file behind it and cannot be reopened on the console
// (freopen refuses such a stream), so the answers go to the console's own
// handle.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <streambuf>
#include <string>

#include "platform/console.h"

namespace crovanta::platform {

namespace {

bool IsRedirected(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Text written straight to a console handle, each line ended as a console
// line is; a failed write fails the stream.
class ConsoleBuffer final : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}
  ~ConsoleBuffer() override { CloseHandle(console_); }

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    for (std::streamsize i = 0; i < count; ++i) {
      if (text[i] == '\n') pending_ += '\r';
      pending_ += text[i];
    }
    return count;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char character = traits_type::to_char_type(c);
    xsputn(&character, 1);
    return c;
  }
  int sync() override {
    DWORD written = 0;
    const bool ok = pending_.empty() ||
                    (WriteFile(console_, pending_.data(), DWORD(pending_.size()), &written, nullptr) &&
                     written == pending_.size());
    pending_.clear();
    return ok ? 0 : -1;
  }

 private:
  HANDLE console_;
  std::string pending_;
};

class ConsoleStream final : public std::ostream {
 public:
  explicit ConsoleStream(HANDLE console) : std::ostream(nullptr), buffer_(console) {
    rdbuf(&buffer_);
  }

 private:
  ConsoleBuffer buffer_;
};

}  // namespace

std::unique_ptr<std::ostream> StartingConsoleOutput() {
  if (IsRedirected(STD_OUTPUT_HANDLE)) return nullptr;
  // Fails when this program already shares its starter's console (Wine
  // attaches window programs to it), which serves as well.
  AttachConsole(ATTACH_PARENT_PROCESS);
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<ConsoleStream>(console);
}

}  // namespace crovanta::platform
