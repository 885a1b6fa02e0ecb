#pragma once
// A result's folder, opened once and held open: every file of a result is
// made, named, moved and removed relative to it, so a name swapped for a link
// after the folder was opened cannot lead a write anywhere else. Its system
// calls live with the others of a result, in result_file_os_<system>.cpp.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

namespace crovanta {

// What makes a file itself, whatever names lead to it: the device (on Windows
// the volume's serial) and the file's number on it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& identity) const {
    return std::size_t(identity.file * 0x9e3779b97f4a7c15ull ^ identity.device);
  }
};
using FileIdentities = std::unordered_set<FileIdentity, FileIdentityHash>;

// The identity of the file a path names, links followed; nothing when there is none.
std::optional<FileIdentity> IdentityOfFile(const std::string& path);

enum class FinalLink {
  Follow,  // a folder the user named: the links on the way are the user's choice
  Refuse,  // a folder whose name anyone could have made: never a link
};

class OpenFolder {
 public:
  // The folder at path ("" for the current one). With FinalLink::Refuse a path
  // whose last part is a symbolic link (on Windows any reparse point, such as a
  // junction) is not opened, and IsLink() says so.
  OpenFolder(std::string path, FinalLink finalLink);
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  bool IsOpen() const { return error_ == 0; }
  bool IsLink() const { return isLink_; }
  // The system's error number (errno values) when it is not open.
  int Error() const { return error_; }
  const std::string& Path() const { return path_; }
  // A descriptor on Linux, a handle on Windows.
  std::intptr_t Native() const { return native_; }
  // Where the system's path-based calls reach the folder held open: on Windows
  // the folder's final path, since a held folder cannot be moved away there.
  const std::string& PathForCalls() const { return pathForCalls_; }

 private:
  std::string path_;
  std::string pathForCalls_;
  std::intptr_t native_ = -1;
  int error_ = 0;
  bool isLink_ = false;
};

}  // namespace crovanta
