/*
 * Does the same work as the Linux version through Win32 calls, but reaches files by path instead
 * of relative to a descriptor. That rests on OpenFolder: its constructor opens the folder without
 * delete sharing and stores the path that PathIn later extends, so an OpenFolder must outlive the
 * calls made with it. Nameless files are reported as unavailable, which leaves CreateNewFileIn as
 * the way to a new file. The process and machine functions supply what temporary names are made of
 * and judged by.
 */
#include "imaging/files/result_file_os.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "imaging/files/file_system.h"
#include "imaging/files/in_flight_files.h"

namespace crovanta {
namespace {

// Paths are UTF-8 in the program, while the wide Win32 functions take UTF-16.
std::wstring WidePath(const std::string& utf8) { return PathFromUtf8(utf8).wstring(); }

// Windows keeps a folder that is held open without delete sharing from being
// renamed or removed, and so from being swapped for a link: names in it are
// safe to use by path for as long as the folder is held.
std::string PathIn(const OpenFolder& folder, const std::string& name) {
  return folder.PathForCalls() + "\\" + name;
}

HANDLE Handle(const OpenFolder& folder) { return reinterpret_cast<HANDLE>(folder.Native()); }

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return std::nullopt;
  // The index is unique only within its volume. Its halves are joined in 64 bits: high 1 and low 5
  // give 4294967301.
  return FileIdentity{information.dwVolumeSerialNumber,
                      (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path, DWORD flags) {
  // Access 0 asks for metadata only, and full sharing lets others keep using the file. Without
  // FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened; the caller's flags decide whether a
  // link is followed.
  const HANDLE handle = CreateFileW(WidePath(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOfHandle(handle);
  CloseHandle(handle);
  return identity;
}

std::uint64_t Fnv1a(const std::wstring& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const wchar_t c : text) {
    // Mixes in a whole wchar_t at a time, so the result differs from a bytewise hash of the same
    // text. The tag only has to come out the same in each run.
    hash ^= static_cast<std::uint64_t>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// FILETIME counts steps of 100 nanoseconds, hence the division by 10000000 wherever seconds are
// wanted.
std::uint64_t FileTimeValue(const FILETIME& time) {
  return (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The boot time to the minute, from the clock and the time since the boot: a
// tag computed across a minute's edge only makes our own leftovers look like
// another machine's, and those are left alone.
std::uint64_t BootMinute() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // With the clock at 1000000 s and 400 s since the boot this is 999600, so minute 16660. Setting
  // the clock between two runs can shift it too, with the same harmless outcome as a minute's
  // edge.
  const std::uint64_t seconds = FileTimeValue(now) / 10000000u - GetTickCount64() / 1000u;
  return seconds / 60u;
}

std::wstring ComputerName() {
  wchar_t name[256];
  DWORD size = 256;
  // On success size becomes the length without the terminating zero.
  if (!GetComputerNameExW(ComputerNameDnsFullyQualified, name, &size)) return L"";
  return std::wstring(name, size);
}

}  // namespace

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool ProcessRuns(long processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
  // Other failures, such as denied access, mean that the process exists or cannot be judged, and
  // count as running.
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
  DWORD exitCode = 0;
  // A process that has ended can still be opened while somebody holds a handle to it, so opening
  // it proves nothing and the exit code decides.
  const bool runs = !GetExitCodeProcess(process, &exitCode) || exitCode == STILL_ACTIVE;
  CloseHandle(process);
  return runs;
}

const std::string& MachineTag() {
  // Computed once, so a clock change during the run cannot give one process two different tags.
  static const std::string tag = [] {
    const std::wstring machine = ComputerName() + L"\n" + std::to_wstring(BootMinute());
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(Fnv1a(machine)));
    return std::string(text);
  }();
  return tag;
}

// Windows has no file without a name; the temporary name carries the process id instead.
long DescriptorForSignals(const OpenFolder&) { return -1; }

std::FILE* OpenNamelessFile(const OpenFolder&) { return nullptr; }

int NameNamelessFile(std::FILE*, const OpenFolder&, const std::string&) { return ENOSYS; }

void AllowNamelessFiles(bool) {}

std::FILE* CreateNewFileIn(const OpenFolder& folder, const std::string& name) {
  const CreationWindow window;
  if (!window.Open()) {
    // No system call has failed at this point, so errno is set by hand to the value the Linux
    // version uses.
    errno = EINTR;
    return nullptr;
  }
  return CreateNewFile(PathIn(folder, name));
}

int MoveReplacingIn(const OpenFolder& folder, const std::string& from, const std::string& to) {
  std::error_code error;
  MoveReplacing(PathIn(folder, from), PathIn(folder, to), error);
  return error.value();
}

void RemoveIn(const OpenFolder& folder, const std::string& name) {
  // The result is ignored: a name that is already gone needs no removal.
  DeleteFileW(WidePath(PathIn(folder, name)).c_str());
}

std::optional<FileIdentity> IdentityIn(const OpenFolder& folder, const std::string& name) {
  // Opens a link itself rather than its target, as the Linux version does.
  return IdentityOfPath(PathIn(folder, name), FILE_FLAG_OPEN_REPARSE_POINT);
}

std::optional<FileIdentity> IdentityOf(const OpenFolder& folder) { return IdentityOfHandle(Handle(folder)); }

std::optional<FileIdentity> IdentityOfFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // Without the reparse flag a link is followed, so the answer is the identity of the target.
  return IdentityOfPath(path, 0);
}

void ForEachNameIn(const OpenFolder& folder, const std::function<void(const std::string&)>& visit) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(WidePath(PathIn(folder, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  // The search already delivers its first entry when it starts, so that one is visited before the
  // next is asked for. The entries "." and ".." can be among the names.
  do {
    visit(Utf8FromPath(std::filesystem::path(found.cFileName)));
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

std::optional<std::int64_t> SecondsUnchangedIn(const OpenFolder& folder, const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(WidePath(PathIn(folder, name)).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return std::nullopt;
  }
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return static_cast<std::int64_t>((FileTimeValue(now) - FileTimeValue(data.ftLastWriteTime)) / 10000000u);
}

// Held without delete sharing: the folder cannot be renamed, removed or
// replaced while its results are made.
OpenFolder::OpenFolder(std::string path, FinalLink finalLink) : path_(std::move(path)) {
  std::string opened = path_.empty() ? "." : path_;
  // The separator after a drive colon stays, since "C:" alone means the current folder of that
  // drive: "C:\" is kept, while "D:\out\" becomes "D:\out".
  while (opened.size() > 1 && (opened.back() == '\\' || opened.back() == '/') &&
         opened[opened.size() - 2] != ':') {
    opened.pop_back();
  }
  // Stands in when the final path cannot be found out below.
  pathForCalls_ = opened;
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (finalLink == FinalLink::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  // FILE_LIST_DIRECTORY is what makes the sharing mode count: a handle opened for attributes alone
  // takes no part in the sharing checks, and the folder could then be renamed.
  const HANDLE handle = CreateFileW(WidePath(opened).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD systemError = GetLastError();
    // Translated to errno values, so callers read Error codes of one kind on both systems;
    // whatever is not a matter of access becomes ENOENT.
    error_ = systemError == ERROR_ACCESS_DENIED || systemError == ERROR_SHARING_VIOLATION ? EACCES : ENOENT;
    return;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) {
    CloseHandle(handle);
    error_ = EIO;
    return;
  }
  // Tested before the folder attribute, so that a link to a file is also reported as a link and
  // not as ENOTDIR.
  if (finalLink == FinalLink::Refuse && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(handle);
    error_ = ELOOP;
    isLink_ = true;
    return;
  }
  // CreateFileW opens ordinary files just as well, so being a folder must be checked.
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    error_ = ENOTDIR;
    return;
  }
  // Set only after all checks; the failing paths above close the handle themselves, and the
  // destructor then finds nothing to close.
  native_ = reinterpret_cast<std::intptr_t>(handle);
  std::wstring finalPath(32768, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(handle, finalPath.data(), DWORD(finalPath.size()), FILE_NAME_NORMALIZED);
  // A buffer that is too small returns the size needed, so only a smaller length means success.
  // The final path has links resolved, so names built on it lead to the held folder even if a link
  // on the given path is changed.
  if (length > 0 && length < finalPath.size()) {
    finalPath.resize(length);
    pathForCalls_ = Utf8FromPath(std::filesystem::path(finalPath));
  }
}

OpenFolder::~OpenFolder() {
  if (native_ != -1) CloseHandle(Handle(*this));
}

}  // namespace crovanta
