#include "imaging/formats/source_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>

#include "imaging/files/file_system.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

std::string SystemReason() {
  return errno ? std::generic_category().message(errno) : std::string("Read error");
}

}  // namespace

// The open file (or the bytes in memory) that every reader of it shares. A
// reader reads at its own position, so the file is sought only when another
// reader moved it; with one reader that never happens.
class SourceStream::OpenFile {
 public:
  explicit OpenFile(const std::string& path) {
    errno = 0;
    stream_.open(PathFromUtf8(path), std::ios::binary | std::ios::ate);
    if (!stream_) throw CannotOpenFileError(path, SystemReason());
    // The length of the file opened, not of whatever the name leads to by now.
    const std::streamoff size = stream_.tellg();
    if (size < 0) throw CannotOpenFileError(path, SystemReason());
    size_ = static_cast<std::uint64_t>(size);
    stream_.seekg(0);
  }
  explicit OpenFile(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
      : bytes_(std::move(bytes)), size_(bytes_->size()) {}

  std::uint64_t Size() const { return size_; }

  std::size_t Read(std::uint64_t at, std::uint8_t* out, std::size_t size) {
    if (bytes_) return ReadFromMemory(at, out, size);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (at != streamPosition_ || !stream_) {
      stream_.clear();
      stream_.seekg(static_cast<std::streamoff>(at));
      if (!stream_) return Lost();
    }
    stream_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
    const auto count = static_cast<std::size_t>(stream_.gcount());
    // At the end of the file the stream fails; the next read seeks afresh.
    streamPosition_ = stream_ ? at + count : kUnknown;
    return count;
  }

 private:
  static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};

  std::size_t Lost() {
    streamPosition_ = kUnknown;
    return 0;
  }
  std::size_t ReadFromMemory(std::uint64_t at, std::uint8_t* out, std::size_t size) const {
    if (at >= size_) return 0;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - at));
    std::memcpy(out, bytes_->data() + at, count);
    return count;
  }

  std::mutex mutex_;
  std::ifstream stream_;
  std::uint64_t streamPosition_ = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  std::uint64_t size_ = 0;
};

SourceStream::SourceStream(const std::string& path) : file_(std::make_shared<OpenFile>(path)) {}

SourceStream::SourceStream(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
    : file_(std::make_shared<OpenFile>(std::move(bytes))) {}

SourceStream::SourceStream(std::shared_ptr<OpenFile> file, std::uint64_t offset)
    : file_(std::move(file)), position_(offset) {}

SourceStream::~SourceStream() = default;
SourceStream::SourceStream(SourceStream&&) noexcept = default;
SourceStream& SourceStream::operator=(SourceStream&&) noexcept = default;

SourceStream SourceStream::Another(std::uint64_t offset) const { return SourceStream(file_, offset); }

std::uint64_t SourceStream::Size() const { return file_->Size(); }

std::size_t SourceStream::Read(std::uint8_t* out, std::size_t size) {
  const std::size_t count = file_->Read(position_, out, size);
  position_ += count;
  return count;
}

// Past the end of the file counts as skipped up to its end.
bool SourceStream::Skip(std::size_t count) {
  const std::uint64_t size = file_->Size();
  const std::uint64_t left = position_ < size ? size - position_ : 0;
  position_ += std::min<std::uint64_t>(count, left);
  return count <= left;
}

}  // namespace crovanta
