/*
 * Runs the batch program as a child process and measures its wall time, processor time and peak
 * memory. A small runner process, forked early, does the launching, and two pipes link it to the
 * benchmark. A request is an argument count followed by each argument as a 32-bit length and its
 * bytes; the reply is the raw bytes of one ProcessRun, which works because both ends are the same
 * program. Until a runner has been started, runs are launched directly from the calling process.
 */
#include "batch_process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace crovanta::bench {
namespace {

ProcessRun RunHere(const std::vector<std::string>& arguments) {
  std::string program = CROVANTA_BATCH_PATH;
  // execv wants pointers to writable characters, so the arguments are copied. The copies must not
  // be changed once argv points into them.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv{program.data()};
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execv(program.c_str(), argv.data());
    // Reached only when execv fails, so the caller sees exit status 127. _exit skips exit handlers
    // and does not flush output buffers copied from the parent.
    _exit(127);
  }
  ProcessRun run;
  int status = 0;
  rusage usage{};
  // A child ended by a signal also lands here and gives the default result: status -1, peak -1 and
  // zero seconds.
  if (child < 0 || wait4(child, &status, 0, &usage) < 0 || !WIFEXITED(status)) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.exitStatus = WEXITSTATUS(status);
  // User and system time are added: 1.2 s and 0.3 s give 1 + 500,000 / 1e6 = 1.5 s.
  run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // Linux gives ru_maxrss in KiB, so dividing by 1024 yields MiB. A nonzero status leaves the peak
  // at -1.
  if (run.exitStatus == 0) run.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
  return run;
}

// One write may take only part of the data, so this goes on from where the last one stopped.
bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t done = write(fd, bytes, size);
    if (done <= 0) return false;
    bytes += done, size -= std::size_t(done);
  }
  return true;
}

// Returns false when the pipe is closed before size bytes have come, as well as on an error.
bool ReadAll(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t done = read(fd, bytes, size);
    if (done <= 0) return false;
    bytes += done, size -= std::size_t(done);
  }
  return true;
}

bool SendText(int fd, const std::string& text) {
  const auto size = std::uint32_t(text.size());
  return WriteAll(fd, &size, sizeof size) && WriteAll(fd, text.data(), text.size());
}

bool ReceiveText(int fd, std::string& text) {
  std::uint32_t size = 0;
  if (!ReadAll(fd, &size, sizeof size)) return false;
  text.resize(size);
  return ReadAll(fd, text.data(), size);
}

// The runner's ends of its pipes, as the benchmark sees them; -1 without one.
int toRunner = -1;
int fromRunner = -1;

[[noreturn]] void Serve(int requests, int replies) {
  for (;;) {
    std::uint32_t count = 0;
    // When the benchmark exits, its end of the pipe closes, this read fails and the runner ends
    // too.
    if (!ReadAll(requests, &count, sizeof count)) _exit(0);
    std::vector<std::string> arguments(count);
    for (std::string& argument : arguments) {
      if (!ReceiveText(requests, argument)) _exit(0);
    }
    const ProcessRun run = RunHere(arguments);
    if (!WriteAll(replies, &run, sizeof run)) _exit(0);
  }
}

}  // namespace

void StartBatchRunner() {
  int requests[2], replies[2];
  if (pipe(requests) != 0 || pipe(replies) != 0) return;
  const pid_t runner = fork();
  if (runner == 0) {
    // The runner must drop its own copy of the writing end, or it would never see the end of the
    // requests after the benchmark exits.
    close(requests[1]);
    close(replies[0]);
    Serve(requests[0], replies[1]);
  }
  close(requests[0]);
  close(replies[1]);
  // Without a runner toRunner stays -1, and RunCrovantaBatch launches the children itself.
  if (runner < 0) return;
  toRunner = requests[1];
  fromRunner = replies[0];
}

ProcessRun RunCrovantaBatch(const std::vector<std::string>& arguments) {
  if (toRunner < 0) return RunHere(arguments);
  const auto count = std::uint32_t(arguments.size());
  bool sent = WriteAll(toRunner, &count, sizeof count);
  for (const std::string& argument : arguments) sent = sent && SendText(toRunner, argument);
  ProcessRun run;
  if (!sent || !ReadAll(fromRunner, &run, sizeof run)) return ProcessRun{};
  return run;
}

}  // namespace crovanta::bench
