// crovanta-batch on Linux: the batch of "Execute" from the command line.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/batch_command.h"
#include "imaging/files/interruption.h"

int main(int argc, char** argv) {
  crovanta::InstallInterruptionHandlers();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return crovanta::RunBatchCommand(
      arguments, std::cout, std::cerr,
      crovanta::ErrorStreamKind(isatty(STDERR_FILENO) == 1, std::getenv("TERM")));
}
