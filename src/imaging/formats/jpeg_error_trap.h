#pragma once
// libjpeg reports a fatal error by calling a function that must not return.
// Ours records the library's message number and longjmps back to the setjmp of
// a "trapped" function, one that holds no object with a destructor, so the
// jump skips nothing; the caller then raises the C++ error.
// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <string>
#include <type_traits>

namespace crovanta {

class ReadDamage;

struct JpegErrorTrap {
  jpeg_error_mgr manager{};  // first, so libjpeg's pointer to it is a pointer to the trap
  std::jmp_buf jump{};
  int messageCode = 0;
  const char* ownMessage = nullptr;  // a limit of ours rather than a library error
  // Where the library's warnings of damaged data go: the read's collector on
  // the thread that installed the trap, if any.
  ReadDamage* damage = nullptr;
};

static_assert(std::is_standard_layout_v<JpegErrorTrap>);

// Installs the trap as the error manager of a compressor or decompressor.
// Warnings of damaged data become notes of the thread's ReadDamage.
jpeg_error_mgr* InstallJpegErrorTrap(JpegErrorTrap& trap);

// Leaves a trapped function with an error of our own.
[[noreturn]] void LeaveJpegTrap(JpegErrorTrap& trap, const char* message);

// Leaves a trapped function with the error another trap caught.
[[noreturn]] void LeaveJpegTrapAs(JpegErrorTrap& trap, const JpegErrorTrap& caught);

// "JPEG error #N" with the library's message number, or the trap's own message.
[[noreturn]] void ThrowJpegError(const JpegErrorTrap& trap);

}  // namespace crovanta
