#pragma once
// crovanta-batch's standard error in a Windows console. The batch writes UTF-8
// and redraws its progress line with "\r\x1b[K"; a console shows neither as
// such unless told, while a file or a pipe must get the bytes unchanged.
#include <memory>
#include <streambuf>

namespace crovanta {

enum class ConsoleKind {
  None,             // a file, a pipe or the NUL device: UTF-8 bytes as they are
  VirtualTerminal,  // a console that reads escape sequences itself
  Plain,            // an older console: the program erases the line itself
};

// One output handle (a Windows HANDLE, opaque here) as crovanta-batch uses it.
// Making it switches virtual-terminal processing on where the console has it;
// the end restores the console's mode.
class ConsoleOutput {
 public:
  explicit ConsoleOutput(void* handle);
  ~ConsoleOutput();
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  ConsoleKind kind() const { return kind_; }

 private:
  void* handle_;
  unsigned long originalMode_ = 0;
  ConsoleKind kind_ = ConsoleKind::None;
};

// A stream buffer that takes UTF-8 and writes it to the console `handle` as
// wide characters, so names in every script show whatever the code page. In a
// Plain console it carries out the erase to the end of the line ("\x1b[K")
// through the console's own calls instead of printing it.
std::unique_ptr<std::streambuf> MakeConsoleBuffer(void* handle, ConsoleKind kind);

}  // namespace crovanta
