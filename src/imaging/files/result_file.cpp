#include "imaging/files/result_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "imaging/files/file_system.h"
#include "imaging/image_error.h"
#include "imaging/files/result_file_os.h"
#include "imaging/files/temp_file_names.h"

namespace crovanta {
namespace {

std::string Reason(int errorNumber) { return std::generic_category().message(errorNumber); }

// Names of ours that a dead process of the same id left are passed over.
constexpr int kNameAttempts = 100;

}  // namespace

ResultFile::ResultFile(std::string path) : path_(std::move(path)) {
  const std::string folder = FolderOf(path_);
  RemoveStaleTempFiles(folder);
  stream_ = OpenNamelessFile(folder);
  if (!stream_) OpenUnderTempName(folder);
}

ResultFile::~ResultFile() { Discard(); }

void ResultFile::OpenUnderTempName(const std::string& folder) {
  int errorNumber = 0;
  for (int attempt = 0; attempt < kNameAttempts && !stream_; ++attempt) {
    tempPath_ = NextTempFileName(folder);
    // Held before the file exists, so no moment passes in which a signal would miss it.
    inFlight_ = std::make_unique<InFlightName>(tempPath_);
    stream_ = CreateNewFile(tempPath_);
    errorNumber = errno;
    if (!stream_ && errorNumber != EEXIST) break;
  }
  if (!stream_) {
    tempPath_.clear();
    inFlight_.reset();
    FailCreate(errorNumber);
  }
}

void ResultFile::Write(const void* data, std::size_t size) {
  if (size != 0 && std::fwrite(data, 1, size, stream_) != size) FailWrite(errno);
}

void ResultFile::CheckStream() {
  if (std::ferror(stream_)) FailWrite(errno);
}

void ResultFile::Seek(std::uint64_t offset) {
  if (std::fseek(stream_, static_cast<long>(offset), SEEK_SET) != 0) FailWrite(errno);
}

// Moving into place closes the file first.
void ResultFile::Commit() { MoveIntoPlace(); }

// A complete file is flushed and, if it has no name yet, named before it is
// closed: closing a nameless file would throw it away.
void ResultFile::Close() {
  if (!stream_) return;
  if (std::fflush(stream_) != 0) FailWrite(errno);
  CheckStream();
  if (tempPath_.empty()) GiveTempName(FolderOf(path_));
  CloseStream();
}

// A nameless file gets its temporary name only now that it is complete; the
// rename below then replaces the target in one step, as for a named one.
void ResultFile::GiveTempName(const std::string& folder) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    tempPath_ = NextTempFileName(folder);
    inFlight_ = std::make_unique<InFlightName>(tempPath_);
    const int errorNumber = NameNamelessFile(stream_, tempPath_);
    if (errorNumber == 0) return;
    tempPath_.clear();
    inFlight_.reset();
    if (errorNumber != EEXIST) FailCreate(errorNumber);
  }
  FailCreate(EEXIST);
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
  inFlight_.reset();
}

void ResultFile::CloseStream() {
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (std::fclose(stream) != 0) FailWrite(errno);
}

void ResultFile::FailWrite(int errorNumber) {
  Discard();
  throw ImageError("Cannot write file \"" + path_ + "\". " +
                   (errorNumber ? Reason(errorNumber) : std::string("Write error")));
}

void ResultFile::FailCreate(int errorNumber) {
  Discard();
  throw ImageError("Cannot create file \"" + path_ + "\". " + Reason(errorNumber));
}

// Closing a nameless file is all it takes to be rid of it.
void ResultFile::Discard() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!tempPath_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(PathFromUtf8(tempPath_), ignored);
    tempPath_.clear();
  }
  inFlight_.reset();
}

}  // namespace crovanta
