// Starts meet on Linux at a local socket in the user's runtime folder (its
// owner alone may enter it), one per display. A lock file beside it makes
// "ask the earlier start, or become the first" one step, so two starts at the
// same moment cannot both become the first, nor one remove the other's socket.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/start_meeting.h"

namespace crovanta::platform {

namespace {

// A start that stalls halfway through its hand-over is given up on.
constexpr int kStallSeconds = 10;

// The runtime folder, when it is the user's own and closed to everyone else.
std::optional<std::string> RuntimeFolder() {
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  if (folder == nullptr || *folder != '/') return std::nullopt;
  struct stat status {};
  if (stat(folder, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
      (status.st_mode & 077) != 0) {
    return std::nullopt;
  }
  return folder;
}

// Windows on another display are another session.
std::string DisplayName() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display == nullptr || *display == '\0') display = std::getenv("DISPLAY");
  std::string name = display ? display : "";
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
  }
  return name;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool AddressOf(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

void SetStallLimit(int fd) {
  const timeval limit{kStallSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReceiveExactly(int fd, char* into, std::size_t size) {
  std::size_t received = 0;
  while (received < size) {
    const ssize_t n = recv(fd, into + received, size - received, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    received += static_cast<std::size_t>(n);
  }
  return true;
}

// A socket connected to the earlier start; invalid when none answers.
int ConnectTo(const sockaddr_un& address) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  SetStallLimit(fd);
  return fd;
}

bool HandOver(int fd, const NameList& names) {
  char answer = 0;
  return SendAll(fd, EncodeNames(names)) && ReceiveExactly(fd, &answer, 1) &&
         answer == kNamesTaken;
}

class SocketReceiver final : public NameReceiver {
 public:
  SocketReceiver(int listening, std::string path, std::string lockPath,
                 std::function<void(NameList)> onNames)
      : listening_(listening),
        path_(std::move(path)),
        lockPath_(std::move(lockPath)),
        onNames_(std::move(onNames)),
        thread_([this] { Serve(); }) {}

  ~SocketReceiver() override {
    stopping_ = true;
    shutdown(listening_.Get(), SHUT_RDWR);  // wakes the waiting accept
    thread_.join();
    // Under the lock, so that no start is between asking and becoming the first.
    FileDescriptor lock(open(lockPath_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (lock.Valid()) flock(lock.Get(), LOCK_EX);
    unlink(path_.c_str());
  }

 private:
  void Serve() {
    while (!stopping_) {
      FileDescriptor client(accept4(listening_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!client.Valid()) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      SetStallLimit(client.Get());
      TakeNames(client.Get());
    }
  }

  // A start that only looked whether this one runs sends nothing.
  void TakeNames(int fd) {
    unsigned char head[8];
    if (!ReceiveExactly(fd, reinterpret_cast<char*>(head), sizeof head)) return;
    const std::uint64_t length = AnnouncedLength(head);
    if (length > kLargestHandOver) return;
    std::string body(length, '\0');
    if (!ReceiveExactly(fd, body.data(), body.size())) return;
    std::optional<NameList> names = DecodeNames(body);
    if (!names || stopping_) return;
    onNames_(std::move(*names));
    SendAll(fd, std::string(1, kNamesTaken));
  }

  FileDescriptor listening_;
  std::string path_;
  std::string lockPath_;
  std::function<void(NameList)> onNames_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace

Meeting MeetEarlierStart(const std::string& place, const NameList& names,
                         std::function<void(NameList)> onNames) {
  const std::optional<std::string> folder = RuntimeFolder();
  if (!folder) return {};
  const std::string stem = *folder + '/' + place + '-' + DisplayName();
  const std::string path = stem + ".socket";
  const std::string lockPath = stem + ".lock";
  sockaddr_un address;
  if (!AddressOf(path, address)) return {};

  FileDescriptor lock(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock.Valid() || flock(lock.Get(), LOCK_EX) != 0) return {};
  FileDescriptor earlier(ConnectTo(address));
  if (earlier.Valid()) {
    lock.Close();
    if (names.empty()) return {};
    return {HandOver(earlier.Get(), names), nullptr};
  }

  // No start answers: a socket left there is a crashed start's.
  unlink(path.c_str());
  FileDescriptor listening(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listening.Valid() ||
      bind(listening.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listening.Get(), SOMAXCONN) != 0) {
    return {};
  }
  return {false, std::make_unique<SocketReceiver>(listening.Release(), path, lockPath,
                                                  std::move(onNames))};
}

}  // namespace crovanta::platform
