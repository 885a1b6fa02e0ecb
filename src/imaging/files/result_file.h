#pragma once
// ResultFile writes a result so that nothing is ever lost: the bytes go to a
// file of their own beside the target, and only a complete, flushed file
// replaces the target. A failure, or an object destroyed before Commit(),
// removes that file and leaves an earlier result of the same name as it was.
// Where the system allows, the file has no name until Commit(), so even a
// process killed halfway leaves nothing; elsewhere its temporary name carries
// the process id (temp_file_names.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "imaging/files/in_flight_files.h"

namespace crovanta {

class ResultFile {
 public:
  // Raises ImageError 'Cannot create file "<path>". <reason>' when the file cannot be made.
  explicit ResultFile(std::string path);
  ~ResultFile();
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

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
  // Whether the unfinished or waiting file has a temporary name on disk.
  bool HasTemporaryName() const { return !tempPath_.empty(); }

 private:
  void OpenUnderTempName(const std::string& folder);
  void GiveTempName(const std::string& folder);
  void CloseStream();
  [[noreturn]] void FailWrite(int errorNumber);
  [[noreturn]] void FailCreate(int errorNumber);
  void Discard();

  std::string path_;
  std::string tempPath_;  // empty while the file has no name
  std::unique_ptr<InFlightName> inFlight_;
  std::FILE* stream_ = nullptr;
};

}  // namespace crovanta
