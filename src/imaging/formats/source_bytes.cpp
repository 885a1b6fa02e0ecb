/*
 * Loads a whole file with a single read into a buffer sized from the file's end position.
 */
#include "imaging/formats/source_bytes.h"

#include <cerrno>
#include <fstream>
#include <new>
#include <system_error>

#include "imaging/files/file_system.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

std::string SystemReason() {
  return errno ? std::generic_category().message(errno) : std::string("Read error");
}

}  // namespace

std::vector<std::uint8_t> ReadSourceBytes(const std::string& path) {
  // Cleared first, so that an error left by earlier work is not given as the reason.
  errno = 0;
  // Opened at the end, so that tellg gives the length; the read needs the seek back to 0.
  std::ifstream stream(PathFromUtf8(path), std::ios::binary | std::ios::ate);
  if (!stream) throw CannotOpenFileError(path, SystemReason());
  const std::streamoff size = stream.tellg();
  if (size < 0) throw CannotOpenFileError(path, SystemReason());
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    throw SourceTooLargeError(path);
  }
  stream.seekg(0);
  // A file that has shrunk since it was measured fails here instead of giving a short result.
  if (!stream.read(reinterpret_cast<char*>(bytes.data()), size)) {
    throw CannotOpenFileError(path, SystemReason());
  }
  return bytes;
}

}  // namespace crovanta
