// Creating and replacing files on Windows, through the wide-character calls:
// the narrow C library would take a UTF-8 name for the ANSI code page.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>

#include "imaging/files/file_system.h"

namespace crovanta {
namespace {

std::wstring WidePath(const std::string& utf8) { return PathFromUtf8(utf8).wstring(); }

// The C library's number for a system error, so that every message on the
// reason reads alike whichever call failed.
int ErrorNumberOf(DWORD systemError) {
  switch (systemError) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

}  // namespace

std::FILE* CreateNewFile(const std::string& path) {
  const HANDLE handle = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrorNumberOf(GetLastError());
    return nullptr;
  }
  const int descriptor =
      _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor == -1) {
    CloseHandle(handle);
    DeleteFileW(WidePath(path).c_str());
    errno = EMFILE;
    return nullptr;
  }
  std::FILE* stream = _fdopen(descriptor, "wb");
  if (stream == nullptr) {
    const int errorNumber = errno;
    _close(descriptor);
    DeleteFileW(WidePath(path).c_str());
    errno = errorNumber;
  }
  return stream;
}

void MoveReplacing(const std::string& from, const std::string& to, std::error_code& error) {
  if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error.clear();
  } else {
    error.assign(ErrorNumberOf(GetLastError()), std::generic_category());
  }
}

}  // namespace crovanta
