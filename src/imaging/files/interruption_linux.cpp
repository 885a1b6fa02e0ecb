#include "imaging/files/interruption.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "imaging/files/in_flight_files.h"

namespace crovanta {
namespace {

void RemoveFile(long folderDescriptor, const char* name) {
  unlinkat(static_cast<int>(folderDescriptor), name, 0);
}

// Only async-signal-safe calls. The signal stays blocked while the handler
// runs, so the one raised here ends the process as soon as the handler returns.
extern "C" void EndAfterRemovingTemporaryFiles(int signalNumber) {
  const int savedErrno = errno;
  EndCreationAndVisitInFlightNames(RemoveFile);
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signalNumber, &fallback, nullptr);
  raise(signalNumber);
  errno = savedErrno;
}

void HandleUnlessIgnored(int signalNumber) {
  struct sigaction previous = {};
  if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  struct sigaction handler = {};
  handler.sa_handler = EndAfterRemovingTemporaryFiles;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = SA_RESTART;
  sigaction(signalNumber, &handler, nullptr);
}

}  // namespace

void InstallInterruptionHandlers() {
  signal(SIGXFSZ, SIG_IGN);  // write() then fails with EFBIG, which the writers report
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) HandleUnlessIgnored(signalNumber);
}

}  // namespace crovanta
