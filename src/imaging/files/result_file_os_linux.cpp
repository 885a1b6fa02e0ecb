/*
 * Makes, names, replaces, inspects and removes files on Linux, resolving names against the
 * descriptor an OpenFolder holds, so a folder path that is renamed meanwhile does not redirect the
 * work. A new file either starts without a name in OpenNamelessFile and gets one in
 * NameNamelessFile, or has its name at once from CreateNewFileIn; both steps that create a name
 * run inside a CreationWindow. Failures come back as null with errno set, as an errno value or as
 * an empty optional.
 */
#include "imaging/files/result_file_os.h"

#include "imaging/files/in_flight_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <iterator>

namespace crovanta {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as for any new file

// Read at each OpenNamelessFile call, so a change affects later opens and leaves streams already
// open as they are.
std::atomic<bool> gNamelessFilesAllowed{true};

int Descriptor(const OpenFolder& folder) { return static_cast<int>(folder.Native()); }

// Takes over the descriptor: the stream closes it later, or it is closed here when no stream can
// be made. A negative one passes through as null, with errno still telling why the open failed.
std::FILE* StreamOf(int descriptor) {
  if (descriptor < 0) return nullptr;
  std::FILE* stream = fdopen(descriptor, "wb");
  if (!stream) {
    // close can overwrite errno, so the error of fdopen is kept across it.
    const int error = errno;
    close(descriptor);
    errno = error;
  }
  return stream;
}

// A nameless file is named through its entry in /proc; without /proc it could
// not be named at all, so none is made.
bool CanNameNamelessFiles() { return access("/proc/self/fd", X_OK) == 0; }

std::string FileText(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string LinkText(const char* path) {
  char target[256];
  // readlink writes no terminating zero, so the text is built from the returned length; a failure,
  // -1, gives an empty text.
  const ssize_t length = readlink(path, target, sizeof target);
  return length > 0 ? std::string(target, std::size_t(length)) : std::string();
}

std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    // Without the cast a byte above 127 would be sign-extended where char is signed, and would
    // flip the upper 56 bits as well.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// An inode number is unique only within its device, so both are needed to tell two files apart.
FileIdentity IdentityOfStat(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

long CurrentProcessId() { return static_cast<long>(getpid()); }

bool ProcessRuns(long processId) {
  // kill takes 0 and negative numbers as process groups, so these are answered without asking it.
  if (processId <= 0) return true;
  // Signal 0 sends nothing and only checks. A process of another user fails with EPERM and still
  // counts as running; ESRCH alone means it is gone.
  return kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH;
}

// The host name, this boot's id and the process-id space: two machines differ
// in the first two, two containers on one kernel in the last.
const std::string& MachineTag() {
  static const std::string tag = [] {
    char host[256] = {};
    // One byte less than the zeroed buffer, so a name that is cut off still ends in a zero.
    gethostname(host, sizeof host - 1);
    const std::string machine = std::string(host) + '\n' +
                                FileText("/proc/sys/kernel/random/boot_id") + '\n' +
                                LinkText("/proc/self/ns/pid");
    // 16 digits and the terminating zero. Leading zeros are kept, since IsMachineTag accepts
    // exactly 16 digits.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(Fnv1a(machine)));
    return std::string(text);
  }();
  return tag;
}

// The number is valid only while folder lives, because its destructor closes the descriptor.
long DescriptorForSignals(const OpenFolder& folder) { return static_cast<long>(folder.Native()); }

std::FILE* OpenNamelessFile(const OpenFolder& folder) {
#ifdef O_TMPFILE
  if (!gNamelessFilesAllowed.load() || !CanNameNamelessFiles()) return nullptr;
  // The file is made in the target folder's own file system, since a link cannot cross to another
  // one. If it is closed before it gets a name, the system discards it.
  return StreamOf(openat(Descriptor(folder), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode));
#else
  (void)folder;
  return nullptr;
#endif
}

// Only the call that makes the name runs inside the creation window: nothing
// there may wait for a lock that an interrupted thread could hold.
int NameNamelessFile(std::FILE* stream, const OpenFolder& folder, const std::string& name) {
  // Built before the window opens, because making the string can allocate and the allocator can
  // take a lock. Descriptor 7 gives "/proc/self/fd/7".
  const std::string entry = "/proc/self/fd/" + std::to_string(fileno(stream));
  const CreationWindow window;
  if (!window.Open()) return EINTR;
  // AT_SYMLINK_FOLLOW leads from the /proc entry to the open file; without it the link would be
  // made to the entry itself. An existing name is not replaced but gives EEXIST.
  if (linkat(AT_FDCWD, entry.c_str(), Descriptor(folder), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return 0;
  }
  return errno;
}

void AllowNamelessFiles(bool allowed) { gNamelessFilesAllowed.store(allowed); }

std::FILE* CreateNewFileIn(const OpenFolder& folder, const std::string& name) {
  // Declared outside the block so that the window closes before StreamOf, which allocates.
  int descriptor = -1;
  {
    const CreationWindow window;
    if (!window.Open()) {
      errno = EINTR;
      return nullptr;
    }
    // With O_EXCL a name that is already there, even as a link, fails with EEXIST, so no existing
    // file is opened or overwritten.
    descriptor = openat(Descriptor(folder), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        kNewFileMode);
  }
  return StreamOf(descriptor);
}

int MoveReplacingIn(const OpenFolder& folder, const std::string& from, const std::string& to) {
  // The rename is atomic: whoever opens the target name gets the old file or the complete new one.
  if (renameat(Descriptor(folder), from.c_str(), Descriptor(folder), to.c_str()) == 0) return 0;
  return errno;
}

void RemoveIn(const OpenFolder& folder, const std::string& name) {
  unlinkat(Descriptor(folder), name.c_str(), 0);
}

std::optional<FileIdentity> IdentityIn(const OpenFolder& folder, const std::string& name) {
  struct stat status;
  // Identifies a link itself, not its target; IdentityOfFile follows links instead.
  if (fstatat(Descriptor(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return IdentityOfStat(status);
}

std::optional<FileIdentity> IdentityOf(const OpenFolder& folder) {
  struct stat status;
  if (fstat(Descriptor(folder), &status) != 0) return std::nullopt;
  return IdentityOfStat(status);
}

std::optional<FileIdentity> IdentityOfFile(const std::string& path) {
  struct stat status;
  if (path.empty() || stat(path.c_str(), &status) != 0) return std::nullopt;
  return IdentityOfStat(status);
}

void ForEachNameIn(const OpenFolder& folder, const std::function<void(const std::string&)>& visit) {
  // A descriptor of its own: reading a folder moves the position of the one it is read through.
  const int descriptor = openat(Descriptor(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  DIR* entries = fdopendir(descriptor);
  // On success the descriptor belongs to entries and closedir closes it, so only this path closes
  // it by hand.
  if (!entries) {
    close(descriptor);
    return;
  }
  while (const dirent* entry = readdir(entries)) visit(entry->d_name);
  closedir(entries);
}

std::optional<std::int64_t> SecondsUnchangedIn(const OpenFolder& folder, const std::string& name) {
  struct stat status;
  // Links, folders and other special files have no answer, which also keeps IsStale from choosing
  // them.
  if (fstatat(Descriptor(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(std::time(nullptr) - status.st_mtime);
}

// A final separator would make the system follow a final link all the same.
OpenFolder::OpenFolder(std::string path, FinalLink finalLink) : path_(std::move(path)) {
  std::string opened = path_.empty() ? "." : path_;
  while (opened.size() > 1 && opened.back() == '/') opened.pop_back();
  pathForCalls_ = opened;
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (finalLink == FinalLink::Refuse ? O_NOFOLLOW : 0);
  const int descriptor = open(opened.c_str(), flags);
  if (descriptor >= 0) {
    native_ = descriptor;
    return;
  }
  // Saved before lstat, which may set errno anew.
  error_ = errno;
  struct stat status;
  // The error code alone need not tell a refused link from a path that is no folder, so the path
  // itself is looked at.
  isLink_ = finalLink == FinalLink::Refuse && lstat(opened.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

OpenFolder::~OpenFolder() {
  if (native_ >= 0) close(static_cast<int>(native_));
}

}  // namespace crovanta
