// crovanta-batch over a long file list: 100,000 small BMP files (16 x 16)
// named in one --files-from list, cut by one pixel on each edge, in one
// process. Shows the time, the time per file and the peak resident memory,
// which must stay within 64 MiB: a list's cost is its names, not the files.
//
//   file_list_bench [folder] [files]   (default: a new folder under /tmp, 100000)
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "batch_process.h"
#include "imaging/formats/bmp_file.h"

namespace crovanta::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kPeakLimitMegabytes = 64;

std::vector<char> SmallBmpBytes(const fs::path& folder) {
  WorkBitmap picture;
  picture.Reset(16, 16, PixelFormat::Bgr24, InitialPixels::White);
  const fs::path model = folder / "model.bmp";
  SaveBitmapFile(picture, model.string());
  std::ifstream file(model, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  fs::remove(model);
  return bytes;
}

// Files spread over folders of 1,000, as an archive is; returns the list's path.
fs::path MakeFilesAndList(const fs::path& folder, long files) {
  const std::vector<char> bytes = SmallBmpBytes(folder);
  const fs::path list = folder / "list.txt";
  std::ofstream names(list);
  for (long i = 0; i < files; ++i) {
    const fs::path subfolder = folder / ("part" + std::to_string(i / 1000));
    if (i % 1000 == 0) fs::create_directories(subfolder);
    const fs::path file = subfolder / ("picture-" + std::to_string(i) + ".bmp");
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    names << file.string() << '\n';
  }
  return list;
}

}  // namespace
}  // namespace crovanta::bench

int main(int argc, char** argv) {
  using namespace crovanta::bench;
  StartBatchRunner();
  const fs::path folder =
      argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "crovanta-file-list-bench";
  const long files = argc > 2 ? std::atol(argv[2]) : 100000;
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::cout << "making " << files << " files in " << folder.string() << "\n" << std::flush;
  const fs::path list = MakeFilesAndList(folder, files);
  const ProcessRun run =
      RunCrovantaBatch({"--top=1", "--bottom=1", "--left=1", "--right=1", "--files-from", list.string()});
  fs::remove_all(folder);
  if (run.exitStatus != 0) {
    std::cout << "crovanta-batch failed with status " << run.exitStatus << "\n";
    return 1;
  }
  std::cout << std::fixed << std::setprecision(2) << files << " files: " << run.seconds << " s ("
            << run.cpuSeconds << " s of processor time), " << run.seconds * 1e6 / double(files)
            << " us per file, peak " << run.peakMegabytes << " MiB (limit " << kPeakLimitMegabytes
            << " MiB)\n";
  return run.peakMegabytes <= kPeakLimitMegabytes ? 0 : 1;
}
