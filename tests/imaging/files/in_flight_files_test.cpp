// A signal that ends the program removes the named temporary files in flight,
// and only those.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "imaging/files/in_flight_files.h"
#include "imaging/files/interruption.h"
#include "common/temp_folder.h"

namespace crovanta::testing {
namespace {

TEST(InFlightFiles, TerminatingSignalRemovesTheFilesHeldThenEndsTheProcess) {
  TempFolder folder;
  const std::string held = folder / ".crovanta-1-1.part";
  const std::string released = folder / ".crovanta-1-2.part";
  const std::string other = folder / "result.png";
  for (const std::string& path : {held, released, other}) WriteBytes(path, {1});
  const int descriptor = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY);
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGTERM, SIG_DFL);
    InstallInterruptionHandlers();
    const InFlightName holding(descriptor, ".crovanta-1-1.part");
    { const InFlightName done(descriptor, ".crovanta-1-2.part"); }
    raise(SIGTERM);
    _exit(0);  // not reached: the signal ends the process
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_FALSE(std::filesystem::exists(held));
  EXPECT_TRUE(std::filesystem::exists(released));
  EXPECT_TRUE(std::filesystem::exists(other));
}

}  // namespace
}  // namespace crovanta::testing
