// Starts meet on Windows at a named pipe whose name holds the user's SID and
// the session's number. The first start makes the pipe's first instance, which
// the system grants to one caller only, so two starts at the same moment
// cannot both become the first. The pipe admits the user alone, and a later
// start hands its names over only to a pipe that the user owns: a pipe of that
// name made by someone else beforehand gets nothing.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/start_meeting.h"
#include "platform/utf16_text_win.h"

namespace crovanta::platform {

namespace {

constexpr DWORD kPipeBuffer = 64 * 1024;
constexpr int kTries = 50;

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  void Close() {
    if (Valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  void Reset(HANDLE handle) {
    Close();
    handle_ = handle;
  }
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

// The user's SID as text ("S-1-5-21-…"); empty when it cannot be read.
std::wstring UserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  Handle owned(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    return {};
  }
  std::wstring sid(text);
  LocalFree(text);
  return sid;
}

// Owned by the user, open to the user alone.
class UserOnly {
 public:
  explicit UserOnly(const std::wstring& sid) {
    const std::wstring sddl = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")";
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                             &descriptor_, nullptr)) {
      attributes_.lpSecurityDescriptor = descriptor_;
    }
  }
  UserOnly(const UserOnly&) = delete;
  UserOnly& operator=(const UserOnly&) = delete;
  ~UserOnly() { LocalFree(descriptor_); }
  bool Valid() const { return descriptor_ != nullptr; }
  SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

HANDLE MakeInstance(const std::wstring& name, UserOnly& security, bool first) {
  return CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_DUPLEX | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, kPipeBuffer, kPipeBuffer, 0, security.Attributes());
}

bool OwnedBy(HANDLE pipe, const std::wstring& sid) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                      nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  wchar_t* text = nullptr;
  const bool same = owner != nullptr && ConvertSidToStringSidW(owner, &text) && sid == text;
  LocalFree(text);
  LocalFree(descriptor);
  return same;
}

bool WriteAll(HANDLE pipe, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, kPipeBuffer));
    if (!WriteFile(pipe, bytes.data() + written, chunk, &n, nullptr) || n == 0) return false;
    written += n;
  }
  return true;
}

bool ReadExactly(HANDLE pipe, char* into, std::size_t size) {
  std::size_t received = 0;
  while (received < size) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - received, kPipeBuffer));
    if (!ReadFile(pipe, into + received, chunk, &n, nullptr) || n == 0) return false;
    received += n;
  }
  return true;
}

bool HandOver(HANDLE pipe, const NameList& names) {
  // The first start may bring its window to the front: this start was the
  // one the user just asked for, and may give that leave.
  AllowSetForegroundWindow(ASFW_ANY);
  char answer = 0;
  return WriteAll(pipe, EncodeNames(names)) && ReadExactly(pipe, &answer, 1) &&
         answer == kNamesTaken;
}

class PipeReceiver final : public NameReceiver {
 public:
  PipeReceiver(HANDLE first, std::wstring name, const std::wstring& sid,
               std::function<void(NameList)> onNames)
      : name_(std::move(name)),
        security_(sid),
        onNames_(std::move(onNames)),
        thread_([this, first] { Serve(first); }) {}

  ~PipeReceiver() override {
    stopping_ = true;
    // The waiting thread wakes when a start connects: this one does.
    for (int i = 0; i < kTries && !ended_; ++i) {
      Handle wake(CreateFileW(name_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr));
      if (wake.Valid() || GetLastError() != ERROR_PIPE_BUSY) break;
      WaitNamedPipeW(name_.c_str(), 100);
    }
    thread_.join();
  }

 private:
  void Serve(HANDLE first) {
    Handle instance(first);
    while (!stopping_) {
      const bool connected =
          ConnectNamedPipe(instance.Get(), nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
      if (stopping_) break;
      // The next instance is there before this one goes, so that a start
      // never finds the pipe gone while the first start lives.
      Handle next(MakeInstance(name_, security_, false));
      if (connected) TakeNames(instance.Get());
      DisconnectNamedPipe(instance.Get());
      if (!next.Valid()) break;
      instance.Reset(next.Release());
    }
    ended_ = true;
  }

  void TakeNames(HANDLE pipe) {
    unsigned char head[8];
    if (!ReadExactly(pipe, reinterpret_cast<char*>(head), sizeof head)) return;
    const std::uint64_t length = AnnouncedLength(head);
    if (length > kLargestHandOver) return;
    std::string body(static_cast<std::size_t>(length), '\0');
    if (!ReadExactly(pipe, body.data(), body.size())) return;
    std::optional<NameList> names = DecodeNames(body);
    if (!names || stopping_) return;
    onNames_(std::move(*names));
    if (WriteAll(pipe, std::string(1, kNamesTaken))) FlushFileBuffers(pipe);
  }

  std::wstring name_;
  UserOnly security_;
  std::function<void(NameList)> onNames_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

}  // namespace

Meeting MeetEarlierStart(const std::string& place, const NameList& names,
                         std::function<void(NameList)> onNames) {
  const std::wstring sid = UserSid();
  DWORD session = 0;
  if (sid.empty() || !ProcessIdToSessionId(GetCurrentProcessId(), &session)) return {};
  const std::wstring name =
      L"\\\\.\\pipe\\" + WideFromUtf8(place) + L"-" + sid + L"-" + std::to_wstring(session);
  UserOnly security(sid);
  if (!security.Valid()) return {};

  for (int i = 0; i < kTries; ++i) {
    // Identification only: the first start may learn who we are, never act as us.
    Handle earlier(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                               nullptr));
    if (earlier.Valid()) {
      if (names.empty() || !OwnedBy(earlier.Get(), sid)) return {};
      return {HandOver(earlier.Get(), names), nullptr};
    }
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_BUSY) {
      WaitNamedPipeW(name.c_str(), 200);
      continue;
    }
    if (error != ERROR_FILE_NOT_FOUND) return {};
    Handle first(MakeInstance(name, security, true));
    if (first.Valid()) {
      return {false, std::make_unique<PipeReceiver>(first.Release(), name, sid, std::move(onNames))};
    }
    if (GetLastError() != ERROR_ACCESS_DENIED) return {};
    Sleep(10);  // another start became the first a moment ago
  }
  return {};
}

}  // namespace crovanta::platform
