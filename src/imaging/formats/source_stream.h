#pragma once
// A source file read front to back in pieces, the one input of the PNG, GIF
// and JPEG decoders: no reader ever holds the whole file.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace crovanta {

class SourceStream {
 public:
  // Raises ImageError 'Cannot open file "<path>". <reason>', also for a file
  // whose length cannot be told.
  explicit SourceStream(const std::string& path);
  // Up to size bytes; fewer only at the end of the file (or on a read error).
  std::size_t Read(std::uint8_t* out, std::size_t size);
  // Skips count bytes; false when the file ends first.
  bool Skip(std::size_t count);
  // The file's length when it was opened.
  std::uint64_t Size() const { return size_; }

 private:
  std::ifstream stream_;
  std::uint64_t size_ = 0;
};

}  // namespace crovanta
