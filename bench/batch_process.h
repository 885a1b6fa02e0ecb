#pragma once
// One crovanta-batch process, timed from start to exit, with its peak memory.
#include <string>
#include <vector>

namespace crovanta::bench {

struct ProcessRun {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the process, all its threads
  double peakMegabytes = -1;  // resident, in MiB; -1 when the run failed
  int exitStatus = -1;
};

// Linux counts a process's size before it replaced itself with another program
// in that program's peak, so a large benchmark would count itself in every
// child's. Called first thing in main, this starts a small process that runs
// the children from then on.
void StartBatchRunner();

ProcessRun RunCrovantaBatch(const std::vector<std::string>& arguments);

}  // namespace crovanta::bench
