#include "imaging/formats/source_stream.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "imaging/files/file_system.h"
#include "imaging/image_error.h"

namespace crovanta {

SourceStream::SourceStream(const std::string& path) {
  errno = 0;
  stream_.open(PathFromUtf8(path), std::ios::binary);
  if (!stream_) {
    throw CannotOpenFileError(
        path, errno ? std::generic_category().message(errno) : std::string("Read error"));
  }
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(PathFromUtf8(path), sizeError);
  if (!sizeError) size_ = size;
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
