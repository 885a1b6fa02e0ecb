// What a hostile file costs crovanta-batch: CPU time and peak memory of one
// run per file, against the bound every such file must keep (10 s of CPU,
// 1.2 GiB), and then of runs that read several large ones at once, whose
// peak must keep the same bound (their time grows with the files). The files
// are made on the spot, at the largest picture the program takes; the first
// argument names the folder they go to, a second one another crovanta-batch
// to measure instead (an earlier build, say).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "imaging/hostile_files.h"

namespace {

using crovanta::testing::PngBomb;

struct HostileFile {
  const char* name;
  std::function<std::vector<std::uint8_t>()> make;
};

// A file cut short by count bytes, its last rows lost.
std::vector<std::uint8_t> CutShort(std::vector<std::uint8_t> bytes, std::size_t count) {
  bytes.resize(bytes.size() - std::min(bytes.size(), count));
  return bytes;
}

const std::vector<HostileFile>& Files() {
  using namespace crovanta::testing;
  static const std::vector<HostileFile> files = {
      {"scan-flood-420.jpg", [] { return ProgressiveJpegScanFlood(16384, 16384, 999, false); }},
      {"scan-flood-444.jpg", [] { return ProgressiveJpegScanFlood(16384, 16384, 1, true); }},
      {"scan-flood-12k.jpg", [] { return ProgressiveJpegScanFlood(12000, 12000, 999, false); }},
      {"scan-flood-8k.jpg", [] { return ProgressiveJpegScanFlood(8192, 8192, 999, true); }},
      {"baseline-no-data.jpg", [] { return BaselineJpegWithoutData(16384, 16384); }},
      {"no-frame-data.gif", [] { return GifFrameWithoutData(16384, 16384); }},
      {"bomb-rgba8.png", [] { return PngDeflateBomb(PngBomb{16384, 16384, 6, 8, false}); }},
      {"bomb-rgba16.png", [] { return PngDeflateBomb(PngBomb{16384, 16384, 6, 16, false}); }},
      {"bomb-rgba16-interlaced.png", [] { return PngDeflateBomb(PngBomb{16384, 16384, 6, 16, true}); }},
      {"bomb-grey1-interlaced.png", [] { return PngDeflateBomb(PngBomb{16384, 16384, 0, 1, true}); }},
      {"bomb-truncated.png", [] {
         PngBomb bomb{16384, 16384, 6, 16, true};
         bomb.truncated = true;
         return PngDeflateBomb(bomb);
       }},
      {"bomb-cut-near-end.png", [] {
         return CutShort(PngDeflateBomb(PngBomb{16384, 16384, 6, 8, false}), 4096);
       }},
  };
  return files;
}

// Copies of one file read by several workers at once: the read budget is shared.
struct HostileRun {
  const char* name;
  std::function<std::vector<std::uint8_t>()> make;
  int copies;
  int jobs;
};

const std::vector<HostileRun>& RunsAtOnce() {
  using namespace crovanta::testing;
  static const std::vector<HostileRun> runs = {
      // 576 MB of coefficients each: at most one beside another read.
      {"progressive-12000x8000.jpg", [] { return ProgressiveJpegScanFlood(12000, 8000, 1, true); },
       4, 4},
      {"progressive-12000x8000.jpg", [] { return ProgressiveJpegScanFlood(12000, 8000, 1, true); },
       14, 24},
      // 1 GB rasters from 2 MB files.
      {"run-length-16000x16000.bmp", [] { return RunLengthBmpOfOneColour(16000, 16000); }, 3, 2},
  };
  return runs;
}

struct RunCost {
  double cpuSeconds = 0;
  double peakMegabytes = 0;
  int status = -1;
};

RunCost RunBatch(std::string program, const std::vector<std::string>& files,
                 const std::string& outFolder, int jobs = 1) {
  std::vector<std::string> arguments = {program, "--out-dir=" + outFolder,
                                        "--jobs=" + std::to_string(jobs), "--keep-going"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 2);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  RunCost cost;
  if (child < 0 || wait4(child, &status, 0, &usage) < 0) return cost;
  cost.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  cost.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
  cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return cost;
}

void WriteOnce(const std::filesystem::path& path,
               const std::function<std::vector<std::uint8_t>()>& make) {
  if (std::filesystem::exists(path)) return;
  const std::vector<std::uint8_t> bytes = make();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "hostile-files";
  const std::string program = argc > 2 ? argv[2] : CROVANTA_BATCH_PATH;
  std::filesystem::create_directories(folder / "out");
  std::cout << "crovanta-batch on hostile files (bound: 10 s CPU, 1229 MB peak)\n"
            << std::fixed << std::setprecision(2);
  bool withinBound = true;
  for (const HostileFile& hostile : Files()) {
    const std::filesystem::path path = folder / hostile.name;
    WriteOnce(path, hostile.make);
    const RunCost cost = RunBatch(program, {path.string()}, (folder / "out").string());
    const bool ok = cost.cpuSeconds <= 10.0 && cost.peakMegabytes <= 1229.0;
    withinBound = withinBound && ok;
    std::cout << "  " << std::left << std::setw(28) << hostile.name << std::right << std::setw(9)
              << std::filesystem::file_size(path) << " bytes  " << std::setw(7) << cost.cpuSeconds
              << " s  " << std::setw(8) << cost.peakMegabytes << " MB  status " << cost.status
              << (ok ? "" : "  OVER THE BOUND") << '\n';
  }
  std::cout << "several at once (bound: 1229 MB peak)\n";
  for (const HostileRun& run : RunsAtOnce()) {
    const std::filesystem::path path = folder / run.name;
    WriteOnce(path, run.make);
    std::vector<std::string> copies;
    for (int i = 0; i < run.copies; ++i) {
      const std::filesystem::path copy = folder / ("at-once-" + std::to_string(i) + "-" + run.name);
      if (!std::filesystem::exists(copy)) std::filesystem::copy_file(path, copy);
      copies.push_back(copy.string());
    }
    const RunCost cost = RunBatch(program, copies, (folder / "out").string(), run.jobs);
    const bool ok = cost.peakMegabytes <= 1229.0;
    withinBound = withinBound && ok;
    const std::string label =
        std::to_string(run.copies) + " x " + run.name + ", --jobs " + std::to_string(run.jobs);
    std::cout << "  " << std::left << std::setw(46) << label << std::right << std::setw(7)
              << cost.cpuSeconds << " s  " << std::setw(8) << cost.peakMegabytes << " MB  status "
              << cost.status << (ok ? "" : "  OVER THE BOUND") << '\n';
  }
  return withinBound ? 0 : 1;
}
