// Stands in for another machine on a shared folder, for the tests of
// crovanta-batch's temporary files: run inside fresh PID and UTS namespaces,
// it takes the host name it is given, then either
//   other_machine HOST hold FOLDER   makes a temporary result file in FOLDER as
//                                    a run of that machine would, under a
//                                    process id the other namespace does not
//                                    have, prints its name and waits to be killed;
//   other_machine HOST run PROGRAM ARGS...  runs PROGRAM there.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "imaging/files/temp_file_names.h"

namespace {

// Process ids 2 to 41 come and go, so the holder's id (42) is one that a run
// in a namespace of its own does not reach.
void UseUpProcessIds() {
  for (int i = 0; i < 40; ++i) {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
  }
}

int Hold(const std::string& folder) {
  UseUpProcessIds();
  const pid_t holder = fork();
  if (holder != 0) {
    waitpid(holder, nullptr, 0);
    return 1;
  }
  const std::string name = crovanta::TempFileName(getpid(), 0);
  std::FILE* file = std::fopen((folder + "/" + name).c_str(), "wbx");
  if (!file) return 1;
  std::fputs("a result in progress", file);
  std::fflush(file);
  std::printf("%s\n", name.c_str());
  std::fflush(stdout);
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || sethostname(argv[1], std::strlen(argv[1])) != 0) return 2;
  if (std::strcmp(argv[2], "hold") == 0) return Hold(argv[3]);
  if (std::strcmp(argv[2], "run") == 0) {
    execv(argv[3], argv + 3);
    return 127;
  }
  return 2;
}
