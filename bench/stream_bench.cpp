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
// Pictures of other shapes (thin, narrow, small) are read whole in-process,
// in two stages and by one decoder, beside the way the reader chooses itself:
// stages must be chosen only where they pay.
//
//   stream_bench [input folder] [rounds] [one | thresholds]
//   (default: codec-inputs beside the program, 5; "one": the one picture, the
//   shapes and the peak memory only; "thresholds": only the table of where
//   staging starts to pay)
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
#include "floor_timing.h"
#include "imaging/fit/cut_and_fit.h"
#include "imaging/formats/decode_policy.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/png_file.h"
#include "imaging/files/result_file.h"
#include "imaging/formats/row_writer.h"
#include "imaging/batch/streamed_result.h"

namespace crovanta::bench {
namespace {

namespace fs = std::filesystem;



// Staging as use says, and no bands: the two ways compared alone.
DecodePolicy OneBandDecoding(JpegStageUse use) {
  DecodePolicy policy;
  policy.staging = use;
  policy.banding.forcedBands = 1;
  return policy;
}

// The window's case: one picture, read, cut, scaled and written in-process,
// its JPEG decoded on the idle processors (in two stages, and in bands beyond
// two processors) and, for comparison, by one decoder; and the preview's time
// to picture (read, cut and scaled).
void OnePicture(const std::string& jpeg, const std::string& outFolder, int rounds) {
  const WorkBitmap result = ResultPixels(jpeg);
  const std::string target = outFolder + "/one.jpg";
  BenchSettings settings;
  PrintingNotifier notifier;
  auto streamed = [&](bool overlap, const DecodePolicy& policy) {
    auto file = StreamResult(jpeg, target, MakeJpegRowWriter, settings, StreamOptions{overlap, 64},
                             [&](const std::string& path) { return OpenJpegRowSource(path, policy); });
    if (!file) std::cerr << "the streaming path gave up\n";
    file->MoveIntoPlace();
  };
  auto wholePicture = [&] {
    WorkBitmap picture;
    SourceSize size;
    CutAndFit(jpeg, &picture, size, settings, notifier);
    SaveJpegFile(picture, target);
  };
  auto preview = [&](const DecodePolicy& policy) {
    WorkBitmap picture;
    WorkBitmap output;
    ReadJpegFile(jpeg, picture, policy);
    CutAndFitPicture(std::move(picture), output, settings, notifier);
  };
  const DecodePolicy asChosen;
  const DecodePolicy oneDecoder = OneDecoderPolicy();
  Series floor{"floor (codec alone)"};
  std::vector<Series> ours = {Series("streamed, decoding thread"),
                              Series("  the same by one decoder"),
                              Series("streamed, one thread"),
                              Series("whole picture (preview path)"),
                              Series("preview's picture"),
                              Series("  the same by one decoder")};
  for (int round = 0; round < rounds; ++round) {
    floor.Add(Measure([&] {
                DecodeJpegRows(jpeg);
                SaveJpegFile(result, target);
              }),
              1);
    ours[0].Add(Measure([&] { streamed(true, asChosen); }), 1);
    ours[1].Add(Measure([&] { streamed(true, oneDecoder); }), 1);
    ours[2].Add(Measure([&] { streamed(false, asChosen); }), 1);
    ours[3].Add(Measure(wholePicture), 1);
    ours[4].Add(Measure([&] { preview(asChosen); }), 1);
    ours[5].Add(Measure([&] { preview(oneDecoder); }), 1);
  }
  Report("one 24 MP JPEG to JPEG, in-process", floor, ours);
}

// Whole reads of one picture in-process, in the way use says.
Series WholeReads(const std::string& name, const std::string& jpeg, const DecodePolicy& policy,
                  int rounds) {
  Series series(name);
  for (int round = 0; round < rounds; ++round) {
    series.Add(Measure([&] {
                 WorkBitmap picture;
                 ReadJpegFile(jpeg, picture, policy);
               }),
               1);
  }
  return series;
}

void OtherShapes(const std::string& inputFolder, int rounds) {
  struct Shape {
    int width;
    int height;
  };
  std::cout << "\nwhole reads of other shapes, in-process: seconds per picture (best, median)\n";
  std::cout << std::fixed << std::setprecision(3);
  for (const Shape shape : {Shape{65500, 24}, Shape{24, 65500}, Shape{2048, 512}, Shape{512, 2048},
                            Shape{1200, 1200}}) {
    const std::string jpeg = PrepareJpegOfSize(inputFolder, shape.width, shape.height);
    std::cout << "  " << shape.width << " x " << shape.height << '\n';
    for (const Series& series : {WholeReads("in stages", jpeg, OneBandDecoding(JpegStageUse::Always), rounds),
                                 WholeReads("by one decoder", jpeg, OneDecoderPolicy(), rounds),
                                 WholeReads("as the reader chooses", jpeg, DecodePolicy{}, rounds)}) {
      std::cout << "    " << std::left << std::setw(24) << series.name << std::right << std::setw(8)
                << Best(series.seconds) << std::setw(8) << Median(series.seconds) << '\n';
    }
  }
}

// Where staging starts to pay: whole reads of pictures 64 to 2048 wide and 8
// to 64 rows of MCUs high (16 rows each at our writer's 2 x 2 sampling), in
// stages against one decoder, in turns. Each measure reads the picture often
// enough to take a few tens of milliseconds. Two tables: the median of the
// rounds' wall time in stages over the median by one decoder (below 1: stages
// pay, given a processor of their own), and the same of processor time (what
// the second thread and its ring cost on top, whatever else the machine does).
void StagingThresholds(const std::string& inputFolder, int rounds) {
  const int widths[] = {64, 128, 256, 512, 1024, 2048};
  const int imcuRows[] = {8, 16, 24, 32, 48, 64};
  constexpr int kRowsPerImcu = 16;
  std::vector<std::vector<double>> wall, processor;
  for (int rows : imcuRows) {
    wall.emplace_back();
    processor.emplace_back();
    for (int width : widths) {
      const int height = rows * kRowsPerImcu;
      const std::string jpeg = PrepareJpegOfSize(inputFolder, width, height);
      const int reads = std::max(3, int((std::int64_t{4} << 20) / (std::int64_t{width} * height)));
      auto timed = [&](JpegStageUse use) {
        DecodePolicy policy = OneBandDecoding(use);
        const Cost cost = Measure([&] {
          for (int i = 0; i < reads; ++i) {
            WorkBitmap picture;
            ReadJpegFile(jpeg, picture, policy);
          }
        });
        return Cost{cost.seconds / reads, cost.cpuSeconds / reads};
      };
      Series staged("in stages"), oneDecoder("by one decoder");
      for (int round = 0; round < rounds; ++round) {
        staged.Add(timed(JpegStageUse::Always), 1);
        oneDecoder.Add(timed(JpegStageUse::Never), 1);
      }
      wall.back().push_back(Median(staged.seconds) / Median(oneDecoder.seconds));
      processor.back().push_back(Median(staged.cpuSeconds) / Median(oneDecoder.cpuSeconds));
    }
  }
  auto print = [&](const char* title, const std::vector<std::vector<double>>& table) {
    std::cout << '\n' << title << " in stages over by one decoder (medians of " << rounds
              << " rounds);\nrows: height in rows of MCUs; columns: width in pixels\n"
              << std::setw(6) << "rows";
    for (int width : widths) std::cout << std::setw(7) << width;
    std::cout << '\n' << std::fixed << std::setprecision(2);
    for (std::size_t r = 0; r < table.size(); ++r) {
      std::cout << std::setw(6) << imcuRows[r];
      for (double ratio : table[r]) std::cout << std::setw(7) << ratio;
      std::cout << '\n';
    }
  };
  print("wall time", wall);
  print("processor time", processor);
  // And where the pixels' floor lies: pictures of 3:2 from 1 to 24 MP.
  std::cout << "\n3:2 pictures: in stages over by one decoder, wall and processor time\n";
  for (const auto& [width, height] : {std::pair{1254, 836}, std::pair{1774, 1182}, std::pair{2508, 1672},
                                      std::pair{3546, 2364}, std::pair{6000, 4000}}) {
    const std::string jpeg = PrepareJpegOfSize(inputFolder, width, height);
    Series staged("in stages"), oneDecoder("by one decoder");
    for (int round = 0; round < rounds; ++round) {
      for (auto [use, series] : {std::pair{JpegStageUse::Always, &staged},
                                 std::pair{JpegStageUse::Never, &oneDecoder}}) {
        const DecodePolicy policy = OneBandDecoding(use);
        series->Add(Measure([&] {
                      WorkBitmap picture;
                      ReadJpegFile(jpeg, picture, policy);
                    }),
                    1);
      }
    }
    std::cout << std::setw(6) << width << " x " << std::setw(4) << height << std::setprecision(2)
              << std::setw(7) << Median(staged.seconds) / Median(oneDecoder.seconds) << std::setw(7)
              << Median(staged.cpuSeconds) / Median(oneDecoder.cpuSeconds) << "   one decoder "
              << std::setprecision(1) << Median(oneDecoder.seconds) * 1000 << " ms\n";
  }
}

void PeakMemory(const std::string& label, const std::string& jpeg, const std::string& outFolder) {
  std::vector<std::string> arguments = kCutAndWidth;
  arguments.insert(arguments.end(), {"--jobs=1", "--out-dir=" + outFolder, jpeg});
  std::cout << "  " << std::left << std::setw(28) << label << std::right << std::setprecision(0)
            << RunCrovantaBatch(arguments).peakMegabytes << " MiB peak\n";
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
  const std::string mode = argc > 3 ? argv[3] : "";
  if (mode == "thresholds") {
    StagingThresholds(inputFolder, rounds);
    PrintLoad("at end");
    return 0;
  }
  const bool onePictureOnly = mode == "one";

  if (!onePictureOnly) {
    EightFilesAgainstTheFloor("8 x 24 MP JPEG to JPEG", "floor (codec alone)",
                              EightFiles(inputs.jpegs, inputFolder + "/eight", ".jpg"),
                              DecodeJpegRows, crovanta::SaveJpegFile, outFolder + "/floor.jpg",
                              outFolder, rounds);
    EightFilesAgainstTheFloor("8 x 8.3 MP PNG to PNG", "floor (codec alone)",
                              EightFiles(inputs.pngs, inputFolder + "/eight", ".png"), DecodePngRows,
                              crovanta::SavePngFile, outFolder + "/floor.png", outFolder, rounds);
  }
  OnePicture(inputs.jpegs.front(), outFolder, rounds + 2);
  OtherShapes(inputFolder, rounds + 2);
  std::cout << "\npeak memory of crovanta-batch --jobs 1, cut and scaled to 1920 wide\n";
  PeakMemory("one 24 MP JPEG", inputs.jpegs.front(), outFolder);
  PeakMemory("one 100 MP JPEG", large, outFolder);
  PrintLoad("at end");
  return 0;
}
