#include "imaging/formats/result_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "imaging/file_system.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

std::string Reason(int errorNumber) { return std::generic_category().message(errorNumber); }

// A short name of its own in the target's folder: the rename that puts the
// result in place stays within one file system, and a target whose name is
// already as long as the system allows still gets a temporary file.
std::string TempNameBeside(const std::string& path) {
  static std::mt19937_64 generator{std::random_device{}()};
  const std::filesystem::path name(".crovanta-" + std::to_string(generator() % 1000000000) + ".part");
  return Utf8FromPath(PathFromUtf8(path).parent_path() / name);
}

}  // namespace

ResultFile::ResultFile(std::string path) : path_(std::move(path)) {
  // Only a new file: never reuse a name that exists, so no other file is ever overwritten.
  for (int attempt = 0; attempt < 16 && !stream_; ++attempt) {
    tempPath_ = TempNameBeside(path_);
    stream_ = CreateNewFile(tempPath_);
    if (!stream_ && errno != EEXIST) break;
  }
  if (!stream_) {
    throw ImageError("Cannot create file \"" + path_ + "\". " + Reason(errno));
  }
}

ResultFile::~ResultFile() { Discard(); }

void ResultFile::Write(const void* data, std::size_t size) {
  if (size != 0 && std::fwrite(data, 1, size, stream_) != size) FailWrite(errno);
}

void ResultFile::CheckStream() {
  if (std::ferror(stream_)) FailWrite(errno);
}

void ResultFile::Seek(std::uint64_t offset) {
  if (std::fseek(stream_, static_cast<long>(offset), SEEK_SET) != 0) FailWrite(errno);
}

void ResultFile::Commit() {
  Close();
  MoveIntoPlace();
}

void ResultFile::Close() {
  if (!stream_) return;
  CheckStream();
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (std::fclose(stream) != 0) {
    const int errorNumber = errno;
    Discard();
    FailWrite(errorNumber);
  }
}

void ResultFile::MoveIntoPlace() {
  Close();
  std::error_code error;
  MoveReplacing(tempPath_, path_, error);
  if (error) {
    Discard();
    throw ImageError("Cannot create file \"" + path_ + "\". " + error.message());
  }
  tempPath_.clear();
}

void ResultFile::FailWrite(int errorNumber) {
  Discard();
  throw ImageError("Cannot write file \"" + path_ + "\". " +
                   (errorNumber ? Reason(errorNumber) : std::string("Write error")));
}

void ResultFile::Discard() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!tempPath_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(PathFromUtf8(tempPath_), ignored);
    tempPath_.clear();
  }
}

}  // namespace crovanta
