#include "imaging/formats/source_stream.h"

#include <cerrno>
#include <system_error>

#include "imaging/files/file_system.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

std::string SystemReason() {
  return errno ? std::generic_category().message(errno) : std::string("Read error");
}

}  // namespace

SourceStream::SourceStream(const std::string& path) {
  errno = 0;
  stream_.open(PathFromUtf8(path), std::ios::binary | std::ios::ate);
  if (!stream_) throw CannotOpenFileError(path, SystemReason());
  // The length of the file opened, not of whatever the name leads to by now.
  const std::streamoff size = stream_.tellg();
  if (size < 0) throw CannotOpenFileError(path, SystemReason());
  size_ = static_cast<std::uint64_t>(size);
  stream_.seekg(0);
}

std::size_t SourceStream::Read(std::uint8_t* out, std::size_t size) {
  if (!stream_) return 0;
  stream_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
  return static_cast<std::size_t>(stream_.gcount());
}

bool SourceStream::Skip(std::size_t count) {
  if (!stream_) return false;
  stream_.ignore(static_cast<std::streamsize>(count));
  return static_cast<std::size_t>(stream_.gcount()) == count;
}

}  // namespace crovanta
