#pragma once
// A source file read front to back in pieces, for the decoders of the streaming
// path, which never hold the whole file.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace crovanta {

class SourceStream {
 public:
  // Raises ImageError 'Cannot open file "<path>". <reason>'.
  explicit SourceStream(const std::string& path);
  // Up to size bytes; fewer only at the end of the file (or on a read error).
  std::size_t Read(std::uint8_t* out, std::size_t size);
  // Skips count bytes; false when the file ends first.
  bool Skip(std::size_t count);
  // The file's length when it was opened; 0 when the system could not tell.
  std::uint64_t Size() const { return size_; }

 private:
  std::ifstream stream_;
  std::uint64_t size_ = 0;
};

}  // namespace crovanta
