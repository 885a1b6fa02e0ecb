#pragma once
// ResultFile writes a result so that nothing is ever lost: the bytes go to a
// file of their own beside the target, and only a complete, flushed file
// replaces the target. A failure, or an object destroyed before Commit(),
// removes that file and leaves an earlier result of the same name as it was.
// Where the system allows, the file has no name until Commit(), so even a
// process killed halfway leaves nothing; elsewhere its temporary name carries
// the machine and the process id (temp_file_names.h). Every file is made and
// moved relative to the result's folder held open, never through its path.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "imaging/files/in_flight_files.h"
#include "imaging/files/open_folder.h"

namespace crovanta {

// What a result in a folder that turned out to be a link is told.
std::string LinkNotFolderText(const std::string& folder);

class ResultFile {
 public:
  // The result at path, in its folder as the path names it (links and all).
  // Raises ImageError 'Cannot create file "<path>". <reason>' when the file cannot be made.
  explicit ResultFile(std::string path);
  // The result named path, made in folder, held open by the caller: path's
  // last part is the file's name, the rest only says where it is in messages.
  ResultFile(std::shared_ptr<const OpenFolder> folder, std::string path);
  ~ResultFile();
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  // Files the result must never take the place of: the move into place is
  // refused (an ImageError) when the target is one of them.
  void KeepClearOf(std::shared_ptr<const FileIdentities> files) { keepClearOf_ = std::move(files); }

  // For libraries that write to a C stream themselves; check with CheckStream().
  std::FILE* Stream() { return stream_; }
  // Raises ImageError 'Cannot write file "<path>". <reason>' on a failed write.
  void Write(const void* data, std::size_t size);
  void CheckStream();
  // Moves the write position (for formats whose rows are not stored in order).
  void Seek(std::uint64_t offset);
  // Flushes, closes and moves the finished file into place.
  void Commit();
  // Commit in two steps, for a batch that finishes results ahead of their turn:
  // Close() flushes the complete file (and closes it where it has a name; a
  // nameless one stays open and nameless), MoveIntoPlace() then replaces the
  // target. Until then the target is untouched, and destroying the object
  // removes the temporary file.
  void Close();
  void MoveIntoPlace();

  const std::string& Path() const { return path_; }
  // The folder the result is made in.
  const OpenFolder& Folder() const { return *folder_; }
  // Whether the unfinished or waiting file has a temporary name on disk.
  bool HasTemporaryName() const { return !tempName_.empty(); }

 private:
  void Open();
  void OpenUnderTempName();
  void GiveTempName();
  void CheckTargetIsNoSource();
  void CloseStream();
  [[noreturn]] void FailWrite(int errorNumber);
  [[noreturn]] void FailCreate(int errorNumber);
  void Discard();

  std::string path_;
  std::string name_;
  std::shared_ptr<const OpenFolder> folder_;  // outlives the names held in it
  std::shared_ptr<const FileIdentities> keepClearOf_;
  std::string tempName_;  // empty while the file has no name
  std::unique_ptr<InFlightName> inFlight_;
  std::FILE* stream_ = nullptr;
};

}  // namespace crovanta
