#include "imaging/files/result_file_os.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace crovanta {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as for any new file

std::FILE* StreamOf(int descriptor) {
  if (descriptor < 0) return nullptr;
  std::FILE* stream = fdopen(descriptor, "wb");
  if (!stream) {
    const int error = errno;
    close(descriptor);
    errno = error;
  }
  return stream;
}

// A nameless file is named through its entry in /proc; without /proc it could
// not be named at all, so none is made.
bool CanNameNamelessFiles() { return access("/proc/self/fd", X_OK) == 0; }

}  // namespace

long CurrentProcessId() { return static_cast<long>(getpid()); }

bool ProcessRuns(long processId) {
  if (processId <= 0) return true;
  return kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH;
}

std::FILE* OpenNamelessFile(const std::string& folder) {
#ifdef O_TMPFILE
  if (!CanNameNamelessFiles()) return nullptr;
  const char* where = folder.empty() ? "." : folder.c_str();
  return StreamOf(open(where, O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode));
#else
  (void)folder;
  return nullptr;
#endif
}

int NameNamelessFile(std::FILE* stream, const std::string& path) {
  const std::string entry = "/proc/self/fd/" + std::to_string(fileno(stream));
  if (linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

}  // namespace crovanta
