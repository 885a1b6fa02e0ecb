#include "imaging/files/result_file_os.h"

#include <windows.h>

#include <cerrno>

namespace crovanta {

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool ProcessRuns(long processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
  DWORD exitCode = 0;
  const bool runs = !GetExitCodeProcess(process, &exitCode) || exitCode == STILL_ACTIVE;
  CloseHandle(process);
  return runs;
}

// Windows has no file without a name; the temporary name carries the process id instead.
std::FILE* OpenNamelessFile(const std::string&) { return nullptr; }

int NameNamelessFile(std::FILE*, const std::string&) { return ENOSYS; }

}  // namespace crovanta
