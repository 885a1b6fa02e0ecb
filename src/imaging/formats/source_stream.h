#pragma once
// A source file read front to back in pieces, the one input of the PNG, GIF
// and JPEG decoders: no reader ever holds the whole file.
//
// A file is opened once per read. Where one read needs the file at several
// places at once (the decoders of a JPEG decoded in parallel), each takes a
// reader of its own on the same open file (Another): the bytes they see are
// the bytes of the file that was opened, whatever its name leads to by then.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace crovanta {

class SourceStream {
 public:
  // Raises ImageError 'Cannot open file "<path>". <reason>', also for a file
  // whose length cannot be told.
  explicit SourceStream(const std::string& path);
  // Bytes held in memory read as a file: the reader's built-in pictures.
  explicit SourceStream(std::shared_ptr<const std::vector<std::uint8_t>> bytes);
  ~SourceStream();
  SourceStream(SourceStream&&) noexcept;
  SourceStream& operator=(SourceStream&&) noexcept;

  // Another reader of the same open file, starting at offset.
  SourceStream Another(std::uint64_t offset) const;

  // Up to size bytes; fewer only at the end of the file (or on a read error).
  std::size_t Read(std::uint8_t* out, std::size_t size);
  // Skips count bytes; false when the file ends first.
  bool Skip(std::size_t count);
  // The file's length when it was opened.
  std::uint64_t Size() const;

 private:
  class OpenFile;
  SourceStream(std::shared_ptr<OpenFile> file, std::uint64_t offset);

  std::shared_ptr<OpenFile> file_;
  std::uint64_t position_ = 0;
};

}  // namespace crovanta
