#pragma once
// The readers take a path, so each input becomes the content of one file
// that lives in memory: a memfd, reached through its /proc entry.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace crovanta::fuzz {

class InputFile {
 public:
  InputFile() : descriptor_(memfd_create("crovanta-fuzz", MFD_CLOEXEC)) {}
  ~InputFile() { close(descriptor_); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The path of a file that now holds exactly these bytes.
  std::string Hold(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(descriptor_, 0) != 0) __builtin_trap();
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = pwrite(descriptor_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) __builtin_trap();
      done += static_cast<std::size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(descriptor_);
  }

 private:
  int descriptor_;
};

}  // namespace crovanta::fuzz
