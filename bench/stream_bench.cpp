// The streaming batch against its floor: the codec work that no way of cutting
// and scaling can avoid, in one process and one thread:
//   JPEG: libjpeg-turbo decoding with our reader's settings, scanline by
//         scanline into one reused row buffer, plus our writer writing the
//         already-made 1920-wide result;
//   PNG:  the same with libpng and our PNG writer.
// Ours is whole crovanta-batch processes over 8 files (cut 10, 20, 30, 40, to
// 1920 wide), with --jobs 1 and --jobs 2; one picture alone is timed in-process
// (the window's case) with and without the decoding thread. Floor and ours run
// in turns, so a busy machine slows both alike; each ratio is taken within one
// round and the median round is shown. On a machine that other work keeps
// busy, wall time says little (a process with two threads gets two shares of
// it), so the processor time of each side is shown as well: what the work
// costs, whatever the machine does besides. Peak memory is crovanta-batch's own.
//
//   stream_bench [input folder] [rounds]   (default: codec-inputs beside the program, 5)
#include <png.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "batch_process.h"
#include "codec_bench_inputs.h"
#include "codec_floor.h"
#include "imaging/cut_and_fit.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/png_file.h"
#include "imaging/files/result_file.h"
#include "imaging/formats/row_writer.h"
#include "imaging/batch/streamed_result.h"

namespace crovanta::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 8;
const std::vector<std::string> kCutAndWidth = {"--top=10", "--bottom=20", "--left=30",
                                               "--right=40", "--width=1920"};

class BenchSettings : public SettingsSource {
 public:
  std::string FieldText(SettingField field) const override {
    switch (field) {
      case SettingField::Top: return "10";
      case SettingField::Bottom: return "20";
      case SettingField::Left: return "30";
      case SettingField::Right: return "40";
      case SettingField::NewValue: break;
    }
    return "1920";
  }
  ResizeChoice Choice() const override { return ResizeChoice::Width; }
  void SetNewValueText(const std::string&) override {}
};

void DecodeJpegRows(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  StartJpegDecodeWithOurSettings(cinfo);
  std::vector<std::uint8_t> row(std::size_t(cinfo.output_width) * 3);
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
}

void DecodePngRows(const std::string& path) {
  const PlainPngDecoder decoder(path);
  png_set_filler(decoder.Png(), 0, PNG_FILLER_AFTER);
  std::vector<std::uint8_t> row(std::size_t(decoder.Width()) * 4);
  for (int y = 0; y < decoder.Height(); ++y) png_read_row(decoder.Png(), row.data(), nullptr);
}

WorkBitmap ResultPixels(const std::string& path) {
  BenchSettings settings;
  PrintingNotifier notifier;
  SourceSize size;
  WorkBitmap result;
  CutAndFit(path, &result, size, settings, notifier);
  result.SetFormat(PixelFormat::Bgr24);
  return result;
}

struct Cost {
  double seconds = 0;     // wall time
  double cpuSeconds = 0;  // processor time of the whole process
};

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

Cost Measure(const std::function<void()>& work) {
  const double cpu = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          ProcessCpuSeconds() - cpu};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Best(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

// One line: the floor, then each of ours, per picture, and ours / floor.
struct Series {
  explicit Series(std::string seriesName) : name(std::move(seriesName)) {}

  std::string name;
  std::vector<double> seconds;     // wall time per picture, one per round
  std::vector<double> cpuSeconds;  // processor time per picture, one per round
  double peakMegabytes = 0;

  void Add(const Cost& cost, int pictures) {
    seconds.push_back(cost.seconds / pictures);
    cpuSeconds.push_back(cost.cpuSeconds / pictures);
  }
};

double MedianRatio(const std::vector<double>& ours, const std::vector<double>& floor) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / floor[i]);
  return Median(ratios);
}

void Report(const std::string& title, const Series& floor, const std::vector<Series>& ours) {
  std::cout << '\n' << title << "\n  seconds per picture (best, median), ratio to the floor (median"
            << " of the rounds):\n" << std::setw(43) << "wall" << std::setw(25) << "processor\n";
  auto line = [&](const Series& series, bool isFloor) {
    std::cout << "  " << std::left << std::setw(28) << series.name << std::right << std::fixed
              << std::setprecision(3) << std::setw(7) << Best(series.seconds) << std::setw(7)
              << Median(series.seconds) << std::setprecision(2) << std::setw(6)
              << (isFloor ? 1.0 : MedianRatio(series.seconds, floor.seconds)) << " x"
              << std::setprecision(3) << std::setw(7) << Best(series.cpuSeconds) << std::setw(7)
              << Median(series.cpuSeconds) << std::setprecision(2) << std::setw(6)
              << (isFloor ? 1.0 : MedianRatio(series.cpuSeconds, floor.cpuSeconds)) << " x";
    if (series.peakMegabytes > 0) {
      std::cout << std::setw(6) << std::setprecision(0) << series.peakMegabytes << " MiB peak";
    }
    std::cout << '\n';
  };
  line(floor, true);
  for (const Series& series : ours) line(series, false);
}

// Eight distinct files made from the inputs, so results do not replace each other.
std::vector<std::string> EightFiles(const std::vector<std::string>& inputs, const std::string& folder,
                                    const std::string& extension) {
  std::vector<std::string> files;
  fs::create_directories(folder);
  for (int i = 0; i < kFiles; ++i) {
    const std::string copy = folder + "/file-" + std::to_string(i + 1) + extension;
    if (!fs::exists(copy)) fs::copy_file(inputs[std::size_t(i) % inputs.size()], copy);
    files.push_back(copy);
  }
  return files;
}

using Decode = void (*)(const std::string&);
using Save = void (*)(const WorkBitmap&, const std::string&);

void EightFilesAgainstTheFloor(const std::string& title, const std::vector<std::string>& files,
                               Decode decode, Save save, const std::string& resultPath,
                               const std::string& outFolder, int rounds) {
  std::vector<WorkBitmap> results;
  for (const std::string& file : files) results.push_back(ResultPixels(file));
  Series floor{"floor (codec alone)"};
  std::vector<Series> ours = {Series("crovanta-batch --jobs 1"), Series("crovanta-batch --jobs 2")};
  for (int round = 0; round < rounds; ++round) {
    floor.Add(Measure([&] {
                for (std::size_t i = 0; i < files.size(); ++i) {
                  decode(files[i]);
                  save(results[i], resultPath);
                }
              }),
              kFiles);
    for (std::size_t j = 0; j < ours.size(); ++j) {
      std::vector<std::string> arguments = kCutAndWidth;
      arguments.insert(arguments.end(), {"--jobs=" + std::to_string(j + 1), "--out-dir=" + outFolder});
      arguments.insert(arguments.end(), files.begin(), files.end());
      const ProcessRun run = RunCrovantaBatch(arguments);
      if (run.exitStatus != 0) std::cerr << "crovanta-batch failed: " << run.exitStatus << '\n';
      ours[j].Add({run.seconds, run.cpuSeconds}, kFiles);
      ours[j].peakMegabytes = std::max(ours[j].peakMegabytes, run.peakMegabytes);
    }
  }
  Report(title, floor, ours);
}

// The window's case: one picture, read, cut, scaled and written in-process.
void OnePicture(const std::string& jpeg, const std::string& outFolder, int rounds) {
  const WorkBitmap result = ResultPixels(jpeg);
  const std::string target = outFolder + "/one.jpg";
  BenchSettings settings;
  PrintingNotifier notifier;
  auto streamed = [&](bool overlap) {
    auto file = StreamResult(jpeg, target, MakeJpegRowWriter, settings, StreamOptions{overlap, 64});
    if (!file) std::cerr << "the streaming path gave up\n";
    file->MoveIntoPlace();
  };
  Series floor{"floor (codec alone)"};
  std::vector<Series> ours = {Series("streamed, decoding thread"), Series("streamed, one thread"),
                              Series("whole picture (preview path)")};
  for (int round = 0; round < rounds; ++round) {
    floor.Add(Measure([&] {
                DecodeJpegRows(jpeg);
                SaveJpegFile(result, target);
              }),
              1);
    ours[0].Add(Measure([&] { streamed(true); }), 1);
    ours[1].Add(Measure([&] { streamed(false); }), 1);
    ours[2].Add(Measure([&] {
                  WorkBitmap picture;
                  SourceSize size;
                  CutAndFit(jpeg, &picture, size, settings, notifier);
                  SaveJpegFile(picture, target);
                }),
                1);
  }
  Report("one 24 MP JPEG to JPEG, in-process", floor, ours);
}

void PeakMemory(const std::string& label, const std::string& jpeg, const std::string& outFolder) {
  std::vector<std::string> arguments = kCutAndWidth;
  arguments.insert(arguments.end(), {"--jobs=1", "--out-dir=" + outFolder, jpeg});
  std::cout << "  " << std::left << std::setw(28) << label << std::right << std::setprecision(0)
            << RunCrovantaBatch(arguments).peakMegabytes << " MiB peak\n";
}

void PrintLoad(const char* when) {
  double load[3] = {};
  getloadavg(load, 3);
  std::cout << "load average " << when << ": " << std::setprecision(2) << std::fixed << load[0]
            << ' ' << load[1] << ' ' << load[2] << " on " << std::thread::hardware_concurrency()
            << " processors\n";
}

}  // namespace
}  // namespace crovanta::bench

int main(int argc, char** argv) {
  using namespace crovanta::bench;
  StartBatchRunner();
  const fs::path here = fs::absolute(fs::path(argv[0])).parent_path();
  const std::string inputFolder = argc > 1 ? argv[1] : (here / "codec-inputs").string();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const BenchInputs inputs = PrepareBenchInputs(inputFolder);
  const std::string large = PrepareLargeJpeg(inputFolder, 100);
  const std::string outFolder = (here / "stream-results").string();
  fs::create_directories(outFolder);
  PrintLoad("at start");

  EightFilesAgainstTheFloor("8 x 24 MP JPEG to JPEG",
                            EightFiles(inputs.jpegs, inputFolder + "/eight", ".jpg"),
                            DecodeJpegRows, crovanta::SaveJpegFile, outFolder + "/floor.jpg",
                            outFolder, rounds);
  EightFilesAgainstTheFloor("8 x 8.3 MP PNG to PNG",
                            EightFiles(inputs.pngs, inputFolder + "/eight", ".png"), DecodePngRows,
                            crovanta::SavePngFile, outFolder + "/floor.png", outFolder, rounds);
  OnePicture(inputs.jpegs.front(), outFolder, rounds + 2);
  std::cout << "\npeak memory of crovanta-batch --jobs 1, cut and scaled to 1920 wide\n";
  PeakMemory("one 24 MP JPEG", inputs.jpegs.front(), outFolder);
  PeakMemory("one 100 MP JPEG", large, outFolder);
  PrintLoad("at end");
  return 0;
}
