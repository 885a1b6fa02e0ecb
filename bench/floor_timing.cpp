/*
 * Compares the time crovanta-batch takes with the bare codec work on the same pictures, called the
 * floor. In each round the floor's decode and save run in this process over all files, then the
 * batch program runs as a child with one job and with two. Wall and processor time are kept round
 * by round, so a ratio is always taken between figures of the same round. The report shows the
 * best and median of each series and the median ratio to the floor.
 */
#include "floor_timing.h"

#include <png.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <thread>

#include <jpeglib.h>

#include "batch_process.h"
#include "codec_bench_inputs.h"
#include "codec_floor.h"
#include "imaging/fit/cut_and_fit.h"
#include "imaging/notifier.h"

namespace crovanta::bench {
namespace fs = std::filesystem;

// Every row is decoded into the same small buffer and dropped, so the floor does not pay for
// memory to hold a whole picture.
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
  // Adds a zero byte after each blue, green, red triple, which is why the row buffer has four
  // bytes per pixel. It must be set before the first row is read.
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
  // The floor's encoders take 24-bit rows, whatever format the fitting step left.
  result.SetFormat(PixelFormat::Bgr24);
  return result;
}

// Covers all threads of this process but not its children, whose time arrives in ProcessRun
// instead.
double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

Cost Measure(const std::function<void()>& work) {
  const double cpu = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  work();
  // Values in braces are evaluated from left to right, so the wall clock is read before the
  // processor clock and the wall interval lies inside the processor one.
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          ProcessCpuSeconds() - cpu};
}

// Takes a copy, so sorting leaves the caller's rounds in order for MedianRatio. The list must not
// be empty; with an even count the upper middle value is used, so 1, 2, 3, 4 gives 3.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The list must not be empty, as there would be no smallest element to read.
double Best(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

// One line: the floor, then each of ours, per picture, and ours / floor.
double MedianRatio(const std::vector<double>& ours, const std::vector<double>& floor) {
  // Dividing within each round cancels a slowdown that hit both sides. Ours 2, 6, 3 against a
  // floor of 1, 3, 1 gives ratios 2, 2, 3 and a median of 2, where dividing the medians would give
  // 3. The floor needs at least as many rounds as ours.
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
    // Only a positive peak is printed, which leaves out the -1 that stands for a failed run.
    if (series.peakMegabytes > 0) {
      std::cout << std::setw(6) << std::setprecision(0) << series.peakMegabytes << " MiB peak";
    }
    std::cout << '\n';
  };
  line(floor, true);
  for (const Series& series : ours) line(series, false);
}

// Goes round the inputs until there are kFiles copies: with three inputs, file-4 is the first one
// again. The inputs must not be empty, and copies already in the folder are kept as they are.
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

void PrintLoad(const char* when) {
  // Fills in the averages over the last 1, 5 and 15 minutes; the array starts at zero in case the
  // system gives none.
  double load[3] = {};
  getloadavg(load, 3);
  std::cout << "load average " << when << ": " << std::setprecision(2) << std::fixed << load[0]
            << ' ' << load[1] << ' ' << load[2] << " on " << std::thread::hardware_concurrency()
            << " processors\n";
}

void EightFilesAgainstTheFloor(const std::string& title, const std::string& floorName,
                               const std::vector<std::string>& files, Decode decode, Save save,
                               const std::string& resultPath, const std::string& outFolder, int rounds) {
  std::vector<WorkBitmap> results;
  // Made before any timing, so the floor encodes the same pixels as our path without being charged
  // for fitting them. All results stay in memory through every round.
  for (const std::string& file : files) results.push_back(ResultPixels(file));
  Series floor{floorName};
  std::vector<Series> ours = {Series("crovanta-batch --jobs 1"), Series("crovanta-batch --jobs 2")};
  // Floor and batch runs take turns within a round, so a change in the machine's load tends to
  // reach all of them.
  for (int round = 0; round < rounds; ++round) {
    floor.Add(Measure([&] {
                for (std::size_t i = 0; i < files.size(); ++i) {
                  decode(files[i]);
                  // Each picture overwrites the one before at the same path, so the floor leaves a
                  // single result file.
                  save(results[i], resultPath);
                }
              }),
              kFiles);
    for (std::size_t j = 0; j < ours.size(); ++j) {
      std::vector<std::string> arguments = kCutAndWidth;
      // The position in ours sets the job count: index 0 runs with --jobs=1 and index 1 with
      // --jobs=2, matching the names given above.
      arguments.insert(arguments.end(), {"--jobs=" + std::to_string(j + 1), "--out-dir=" + outFolder});
      arguments.insert(arguments.end(), files.begin(), files.end());
      const ProcessRun run = RunCrovantaBatch(arguments);
      if (run.exitStatus != 0) std::cerr << "crovanta-batch failed: " << run.exitStatus << '\n';
      ours[j].Add({run.seconds, run.cpuSeconds}, kFiles);
      // Keeps the highest peak of all rounds; a failed run's -1 cannot lower it.
      ours[j].peakMegabytes = std::max(ours[j].peakMegabytes, run.peakMegabytes);
    }
  }
  Report(title, floor, ours);
}

}  // namespace crovanta::bench
