// crovanta-batch as a process that is stopped halfway: by the file-size limit,
// by a signal, or killed outright. Each time the earlier result stays as it
// was and nothing of the result in flight is left, or at most one file whose
// name says whose it was, which the next run removes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "imaging/files/result_file_os.h"
#include "imaging/files/temp_file_names.h"
#include "imaging/formats/bmp_file.h"
#include "common/temp_folder.h"
#include "imaging/work_bitmap.h"

namespace crovanta::testing {
namespace {

namespace fs = std::filesystem;

// Noise, so that no writer can make its result small or quick.
void WriteNoiseBmp(const std::string& path, int width, int height) {
  WorkBitmap picture;
  picture.Reset(width, height, PixelFormat::Bgr24, InitialPixels::Undefined);
  std::mt19937 random(7);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width * 3; ++x) picture.ScanLine(y)[x] = std::uint8_t(random());
  }
  SaveBitmapFile(picture, path);
}

struct Batch {
  pid_t pid = -1;
  int errorPipe = -1;
};

// Starts crovanta-batch as a user's shell would: the signals at their defaults.
// prepare runs in the child just before the program.
Batch StartBatch(std::vector<std::string> arguments, const std::function<void()>& prepare = [] {}) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  std::string program = CROVANTA_BATCH_PATH;
  std::vector<char*> argv = {program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[0]);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) std::signal(signalNumber, SIG_DFL);
    prepare();
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  return {pid, pipeEnds[0]};
}

struct Ending {
  int status = 0;
  std::string errorText;
};

Ending WaitFor(const Batch& batch) {
  Ending ending;
  char buffer[4096];
  for (ssize_t n; (n = read(batch.errorPipe, buffer, sizeof buffer)) > 0;) ending.errorText.append(buffer, std::size_t(n));
  close(batch.errorPipe);
  waitpid(batch.pid, &ending.status, 0);
  return ending;
}

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// True once the process holds a file open in folder: the result it is writing.
bool WaitUntilWritingInto(pid_t pid, const fs::path& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
      const std::string target = fs::read_symlink(entry.path(), error).string();
      if (!error && target.rfind(folder.string() + "/", 0) == 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

class InterruptedBatch : public ::testing::Test {
 protected:
  InterruptedBatch() {
    fs::create_directory(results_);
    WriteBytes((results_ / "source.png").string(), earlier_);
  }

  // A source whose PNG result takes a good part of a second to write.
  std::string LargeSource() {
    const std::string source = folder_ / "source.bmp";
    WriteNoiseBmp(source, 3000, 2000);
    return source;
  }

  void ExpectEarlierResultAlone() {
    EXPECT_EQ(NamesIn(results_), std::set<std::string>{"source.png"});
    EXPECT_EQ(ReadBytes((results_ / "source.png").string()), earlier_);
  }

  TempFolder folder_;
  fs::path results_ = folder_.Path() / "new files";
  const std::vector<std::uint8_t> earlier_ = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
};

TEST_F(InterruptedBatch, WritePastTheFileSizeLimitIsAnErrorThatKeepsTheEarlierResult) {
  const std::string source = folder_ / "source.bmp";
  WriteNoiseBmp(source, 300, 300);
  const Ending ending = WaitFor(StartBatch({"--format=png", source}, [] {
    const rlimit limit{100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
  }));
  ASSERT_TRUE(WIFEXITED(ending.status)) << "ended by signal " << WTERMSIG(ending.status);
  EXPECT_EQ(WEXITSTATUS(ending.status), 1);
  const std::string expected =
      "Cannot write file \"" + (results_ / "source.png").string() + "\". File too large";
  EXPECT_NE(ending.errorText.find(expected), std::string::npos) << ending.errorText;
  ExpectEarlierResultAlone();
}

TEST_F(InterruptedBatch, SignalMidWriteRemovesTheResultInFlightAndEndsAsTheSignalWould) {
  const std::string source = LargeSource();
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signalNumber));
    const Batch batch = StartBatch({"--format=png", source});
    ASSERT_TRUE(WaitUntilWritingInto(batch.pid, results_));
    kill(batch.pid, signalNumber);
    const Ending ending = WaitFor(batch);
    ASSERT_TRUE(WIFSIGNALED(ending.status)) << "exit status " << WEXITSTATUS(ending.status);
    EXPECT_EQ(WTERMSIG(ending.status), signalNumber);
    ExpectEarlierResultAlone();
  }
}

pid_t EndedProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST_F(InterruptedBatch, KilledMidWriteLeavesAtMostItsOwnFileWhichTheNextRunRemoves) {
  const std::string source = LargeSource();
  const Batch batch = StartBatch({"--format=png", source});
  ASSERT_TRUE(WaitUntilWritingInto(batch.pid, results_));
  kill(batch.pid, SIGKILL);
  WaitFor(batch);
  EXPECT_EQ(ReadBytes((results_ / "source.png").string()), earlier_);
  const std::string killedPrefix = ".crovanta-" + MachineTag() + "-" + std::to_string(batch.pid) + "-";
  for (const std::string& name : NamesIn(results_)) {
    if (name != "source.png") {
      EXPECT_EQ(name.rfind(killedPrefix, 0), 0u) << name;
    }
  }

  // What other processes left: only that of an ended process of this machine
  // may go. Another machine's files stay whatever their process id, and so do
  // names of the earlier form without a machine, until nobody has written
  // them for a day.
  const std::string ended = TempFileName(EndedProcess(), 3);
  const std::string running = TempFileName(getpid(), 4);
  const std::string otherMachine = ".crovanta-0123456789abcdef-" + std::to_string(EndedProcess()) + "-5.part";
  const std::string earlierForm = ".crovanta-" + std::to_string(EndedProcess()) + "-6.part";
  const std::string earlierFormLongUnchanged = ".crovanta-" + std::to_string(EndedProcess()) + "-7.part";
  const std::string notOurs = ".crovanta-notes.part";
  for (const std::string& name : {ended, running, otherMachine, earlierForm, earlierFormLongUnchanged, notOurs}) {
    WriteBytes((results_ / name).string(), {1});
  }
  fs::last_write_time(results_ / earlierFormLongUnchanged,
                      fs::file_time_type::clock::now() - std::chrono::hours(49));
  const std::string small = folder_ / "small.bmp";
  WriteNoiseBmp(small, 4, 4);
  const Ending next = WaitFor(StartBatch({"--format=png", small}));
  EXPECT_EQ(next.status, 0) << next.errorText;
  EXPECT_EQ(NamesIn(results_), (std::set<std::string>{"source.png", "small.png", running, otherMachine,
                                                      earlierForm, notOurs}));
}

}  // namespace
}  // namespace crovanta::testing
