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
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch_command.h"
#include "imaging/files/interruption.h"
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

std::string Numbered(std::string name, int number) { return name.append(std::to_string(number)); }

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

// The batch run in a child of this process with nameless temporary files
// turned off, as on a shared folder or on Windows, its handlers installed as
// crovanta-batch's main installs them.
Batch StartBatchWithNamedTemporaryFiles(const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[0]);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) std::signal(signalNumber, SIG_DFL);
    AllowNamelessFiles(false);
    InstallInterruptionHandlers();
    std::ostringstream out;
    const int status = RunBatchCommand(arguments, out, std::cerr, false);
    std::cerr.flush();
    _exit(status);
  }
  close(pipeEnds[1]);
  return {pid, pipeEnds[0]};
}

std::vector<std::string> TemporaryNamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".crovanta-", 0) == 0) names.push_back(name);
  }
  return names;
}

// More jobs than any fixed table of names would hold, each result waiting
// under a temporary name, and a signal at a random moment of the run: the
// handler removes every temporary file made, and none is made after it.
TEST_F(InterruptedBatch, ManyJobsSignalledAtRandomMomentsLeaveNoTemporaryFile) {
  std::vector<std::string> arguments = {"--format=png", "--jobs=100", "--keep-going"};
  for (int i = 0; i < 150; ++i) {
    const std::string source = folder_ / Numbered("s", i).append(".bmp");
    WriteNoiseBmp(source, 120, 120);
    arguments.push_back(source);
  }
  const auto start = std::chrono::steady_clock::now();
  const Ending whole = WaitFor(StartBatchWithNamedTemporaryFiles(arguments));
  const auto runTime = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0) << whole.errorText;

  std::mt19937 random(30);
  std::uniform_int_distribution<long long> moment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count());
  for (int trial = 0; trial < 20; ++trial) {
    fs::remove_all(results_);
    const Batch batch = StartBatchWithNamedTemporaryFiles(arguments);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(batch.pid, SIGTERM);
    const Ending ending = WaitFor(batch);
    EXPECT_TRUE(WIFSIGNALED(ending.status) || WEXITSTATUS(ending.status) == 0) << ending.errorText;
    EXPECT_EQ(TemporaryNamesIn(results_), std::vector<std::string>{}) << "trial " << trial;
  }
}

struct Started {
  pid_t pid = -1;
  int output = -1;  // its standard output
};

Started StartProgram(std::vector<std::string> arguments) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  return {pid, pipeEnds[0]};
}

std::string FirstLineOf(int descriptor) {
  std::string line;
  char c;
  while (read(descriptor, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

int ExitStatusOf(Started started) {
  close(started.output);
  int status = 0;
  waitpid(started.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A machine of its own: fresh process-id and host-name spaces.
std::vector<std::string> AsMachine(const std::string& host, std::vector<std::string> command) {
  std::vector<std::string> arguments = {"unshare", "--pid", "--uts", "--fork", "--mount-proc",
                                        "--kill-child", CROVANTA_OTHER_MACHINE_PATH, host};
  arguments.insert(arguments.end(), command.begin(), command.end());
  return arguments;
}

// Two machines write into one shared folder (the README's recipe over ssh).
// A run on one removes its own machine's leftovers, never the other's result
// in progress, whose process id means nothing here.
TEST_F(InterruptedBatch, AnotherMachinesResultInProgressIsLeftAlone) {
  if (std::system("unshare --pid --uts --fork --mount-proc true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "unshare cannot make process-id and host-name namespaces here "
                    "(it needs root, or user namespaces)";
  }
  const Started holder = StartProgram(AsMachine("alpha", {"hold", results_.string()}));
  const std::string name = FirstLineOf(holder.output);
  ASSERT_FALSE(name.empty()) << "the other machine made no file";
  const std::string small = folder_ / "small.bmp";
  WriteNoiseBmp(small, 4, 4);

  const int status = ExitStatusOf(StartProgram(AsMachine("beta", {"run", CROVANTA_BATCH_PATH, "--format=png", small})));

  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::exists(results_ / "small.png"));
  EXPECT_EQ(ReadBytes((results_ / name).string()), std::vector<std::uint8_t>(
                                                       {'a', ' ', 'r', 'e', 's', 'u', 'l', 't', ' ', 'i', 'n', ' ',
                                                        'p', 'r', 'o', 'g', 'r', 'e', 's', 's'}));
  kill(holder.pid, SIGKILL);
  ExitStatusOf(holder);
}

}  // namespace
}  // namespace crovanta::testing
