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

// Why a result could not be made. A result's folder is made before the result
// is written; when it is missing, "No such file or directory" would hide why:
// trying to make it once more gives the reason it could not be made
// ("Permission denied" in a read-only folder). A folder this try does make is
// removed again, so a failed result leaves nothing behind.
std::string CreateFailureReason(const std::string& folder, int errorNumber) {
  if (errorNumber == ENOENT && !IsExistingDirectory(folder)) {
    const std::filesystem::path path = PathFromUtf8(folder);
    std::error_code folderError;
    if (std::filesystem::create_directory(path, folderError)) {
      std::filesystem::remove(path, folderError);
    } else if (folderError) {
      return folderError.message();
    }
  }
  return Reason(errorNumber);
}

// Names of ours that a dead process of the same id left are passed over.
constexpr int kNameAttempts = 100;

}  // namespace

std::string LinkNotFolderText(const std::string& folder) {
  std::string shown = folder;
  while (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
  return "\"" + shown + "\" is a link, not a folder: not written";
}

ResultFile::ResultFile(std::string path)
    : path_(std::move(path)),
      name_(FileNameOf(path_)),
      folder_(std::make_shared<const OpenFolder>(FolderOf(path_), FinalLink::Follow)) {
  Open();
}

ResultFile::ResultFile(std::shared_ptr<const OpenFolder> folder, std::string path)
    : path_(std::move(path)), name_(FileNameOf(path_)), folder_(std::move(folder)) {
  Open();
}

ResultFile::~ResultFile() { Discard(); }

void ResultFile::Open() {
  if (folder_->IsLink()) throw ImageError(LinkNotFolderText(folder_->Path()));
  if (!folder_->IsOpen()) FailCreate(folder_->Error());
  RemoveStaleTempFiles(*folder_);
  stream_ = OpenNamelessFile(*folder_);
  if (!stream_) OpenUnderTempName();
}

void ResultFile::OpenUnderTempName() {
  int errorNumber = 0;
  for (int attempt = 0; attempt < kNameAttempts && !stream_; ++attempt) {
    tempName_ = NextTempFileName();
    // Held before the file exists, so no moment passes in which a signal would miss it.
    inFlight_ = std::make_unique<InFlightName>(DescriptorForSignals(*folder_), tempName_);
    stream_ = CreateNewFileIn(*folder_, tempName_);
    errorNumber = errno;
    if (!stream_ && errorNumber != EEXIST) break;
  }
  if (!stream_) {
    tempName_.clear();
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

// A complete file is flushed; a named one is closed. A nameless one stays open
// and nameless until its move into place: closing it would throw it away, and
// a name given early would outlive a process killed before the move.
void ResultFile::Close() {
  if (!stream_) return;
  if (std::fflush(stream_) != 0) FailWrite(errno);
  CheckStream();
  if (!tempName_.empty()) CloseStream();
}

// A nameless file gets its temporary name only now that it is complete; the
// rename below then replaces the target in one step, as for a named one.
void ResultFile::GiveTempName() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    tempName_ = NextTempFileName();
    inFlight_ = std::make_unique<InFlightName>(DescriptorForSignals(*folder_), tempName_);
    const int errorNumber = NameNamelessFile(stream_, *folder_, tempName_);
    if (errorNumber == 0) return;
    tempName_.clear();
    inFlight_.reset();
    if (errorNumber != EEXIST) FailCreate(errorNumber);
  }
  FailCreate(EEXIST);
}

void ResultFile::CheckTargetIsNoSource() {
  if (!keepClearOf_) return;
  const std::optional<FileIdentity> target = IdentityIn(*folder_, name_);
  if (target && keepClearOf_->count(*target) != 0) {
    Discard();
    throw ImageError("The result would replace a source of this run: \"" + path_ + "\"");
  }
}

void ResultFile::MoveIntoPlace() {
  Close();
  CheckTargetIsNoSource();
  if (stream_) {
    GiveTempName();
    CloseStream();
  }
  const int errorNumber = MoveReplacingIn(*folder_, tempName_, name_);
  if (errorNumber != 0) {
    Discard();
    throw ImageError("Cannot create file \"" + path_ + "\". " + Reason(errorNumber));
  }
  tempName_.clear();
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
  throw ImageError("Cannot create file \"" + path_ + "\". " +
                   CreateFailureReason(FolderOf(path_), errorNumber));
}

// Closing a nameless file is all it takes to be rid of it.
void ResultFile::Discard() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!tempName_.empty()) {
    RemoveIn(*folder_, tempName_);
    tempName_.clear();
  }
  inFlight_.reset();
}

}  // namespace crovanta
