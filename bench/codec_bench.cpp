// How much our whole path (read, cut and fit, write) costs over the codec work
// it cannot avoid, on camera-sized photos, in one process:
//   (a) the codec alone: libjpeg-turbo decode with our settings into a buffer
//       and a quality-90 float-DCT encode of a buffer of the result's size;
//       for PNG, a plain libpng decode and our PNG writer. The buffer encoded
//       holds the very pixels of our result (made once, untimed), since the
//       encoders' speed depends on what they compress;
//   (b) our path: LoadImageFile + CutAndFit (8 pixels off each edge, scaled to
//       1920 wide) + the writer.
// It prints the best of several runs and the ratio b / a, then the peak memory
// of crovanta-batch on one 24-megapixel JPEG.
//
//   codec_bench [input folder]     (default: codec-inputs beside the program)
#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "batch_process.h"
#include "codec_bench_inputs.h"
#include "codec_floor.h"
#include "imaging/fit/cut_and_fit.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/png_file.h"
#include "imaging/work_bitmap.h"

namespace crovanta::bench {
namespace {

constexpr int kResultWidth = 1920;
constexpr int kRuns = 7;

class BenchSettings : public SettingsSource {
 public:
  std::string FieldText(SettingField field) const override {
    return field == SettingField::NewValue ? std::to_string(kResultWidth) : "8";
  }
  ResizeChoice Choice() const override { return ResizeChoice::Width; }
  void SetNewValueText(const std::string&) override {}
};

// The codec-alone runs decode into a 24-bit WorkBitmap rather than a vector, so
// both sides get their memory the same way and (a) measures codec work only.

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
  file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  return bytes;
}

WorkBitmap DecodeJpegAlone(const std::string& path) {
  const std::vector<std::uint8_t> bytes = FileBytes(path);
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  StartJpegDecodeWithOurSettings(cinfo);
  WorkBitmap buffer;
  buffer.Reset(int(cinfo.output_width), int(cinfo.output_height), PixelFormat::Bgr24,
               InitialPixels::Undefined);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = buffer.ScanLine(int(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return buffer;
}

std::size_t EncodeJpegAlone(const WorkBitmap& source) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = JDIMENSION(source.Width());
  cinfo.image_height = JDIMENSION(source.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  cinfo.dct_method = JDCT_FLOAT;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(source.ScanLine(int(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return size;
}

WorkBitmap DecodePngAlone(const std::string& path) {
  const PlainPngDecoder decoder(path);
  WorkBitmap buffer;
  buffer.Reset(decoder.Width(), decoder.Height(), PixelFormat::Bgr24, InitialPixels::Undefined);
  for (int y = 0; y < buffer.Height(); ++y) png_read_row(decoder.Png(), buffer.ScanLine(y), nullptr);
  return buffer;
}

WorkBitmap CutAndFitFile(const std::string& path) {
  BenchSettings settings;
  PrintingNotifier notifier;
  SourceSize source;
  WorkBitmap output;
  if (!CutAndFit(path, &output, source, settings, notifier)) throw std::runtime_error("nothing produced");
  return output;
}

// Our result for the file, at 24 bits, for the codec-alone encoders.
WorkBitmap ResultPixels(const std::string& path) {
  WorkBitmap result = CutAndFitFile(path);
  result.SetFormat(PixelFormat::Bgr24);
  return result;
}

using Writer = void (*)(const WorkBitmap&, const std::string&);

void WholePath(const std::string& path, const std::string& resultPath, Writer write) {
  write(CutAndFitFile(path), resultPath);
}

long MinorPageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Seconds of the best run, and the page faults of one run: on a virtual
// machine each first touch of a fresh 4 KiB page can cost tens of microseconds.
struct Timing {
  double seconds = 1e9;
  long pageFaults = 0;
};

void TimeRun(const std::function<void()>& work, Timing& timing) {
  const long faults = MinorPageFaults();
  const auto start = std::chrono::steady_clock::now();
  work();
  timing.seconds = std::min(
      timing.seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  timing.pageFaults = MinorPageFaults() - faults;
}

// The runs are taken in turns so that a busy machine slows both alike.
std::pair<Timing, Timing> BestSeconds(const std::function<void()>& alone,
                                      const std::function<void()>& whole) {
  Timing a, b;
  for (int run = 0; run < kRuns; ++run) {
    TimeRun(alone, a);
    TimeRun(whole, b);
  }
  return {a, b};
}

void Report(const std::string& name, const Timing& alone, const Timing& whole) {
  std::cout << std::left << std::setw(22) << name << std::right << std::fixed << std::setprecision(3)
            << std::setw(9) << alone.seconds << " s" << std::setw(9) << whole.seconds << " s"
            << std::setw(7) << std::setprecision(2) << whole.seconds / alone.seconds
            << std::setw(10) << alone.pageFaults << std::setw(10) << whole.pageFaults << '\n';
}

void Add(Timing& sum, const Timing& part) {
  sum.seconds = (sum.seconds == 1e9 ? 0 : sum.seconds) + part.seconds;
  sum.pageFaults += part.pageFaults;
}

// Peak resident memory of one crovanta-batch run, in MB; -1 when it failed.
double BatchPeakMegabytes(const std::vector<std::string>& arguments) {
  return RunCrovantaBatch(arguments).peakMegabytes;
}

void ReportMemory(const std::string& jpeg, const std::string& outFolder) {
  const std::string out = "--out-dir=" + outFolder;
  std::cout << "\npeak memory of crovanta-batch on " << std::filesystem::path(jpeg).filename().string()
            << " (target: 144 MB, 1.5 x the picture at 4 bytes per pixel)\n";
  const std::vector<std::string> cut8 = {"--top=8", "--bottom=8", "--left=8", "--right=8"};
  auto peak = [&](std::vector<std::string> arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return BatchPeakMegabytes(arguments);
  };
  std::cout << std::setprecision(0);
  std::cout << "  cut 8, scaled to 1920 wide: " << peak(cut8, {"--width=1920", out, jpeg}) << " MB\n";
  std::cout << "  cut 8, size kept:           " << peak(cut8, {out, jpeg}) << " MB\n";
  std::cout << "  nothing cut, size kept:     " << peak({}, {out, jpeg}) << " MB\n";
}

}  // namespace
}  // namespace crovanta::bench

int main(int argc, char** argv) {
  using namespace crovanta::bench;
  StartBatchRunner();
  namespace fs = std::filesystem;
  const fs::path here = fs::absolute(fs::path(argv[0])).parent_path();
  const std::string inputFolder = argc > 1 ? argv[1] : (here / "codec-inputs").string();
  const BenchInputs inputs = PrepareBenchInputs(inputFolder);
  const std::string outFolder = (here / "codec-results").string();
  fs::create_directories(outFolder);
  const std::string jpegResult = outFolder + "/result.jpg", pngResult = outFolder + "/result.png";

  std::cout << "best of " << kRuns << " runs        codec (a)  whole path (b)  b/a  page faults (a)  (b)\n";
  Timing aloneSum, wholeSum;
  for (const std::string& jpeg : inputs.jpegs) {
    const crovanta::WorkBitmap result = ResultPixels(jpeg);
    const auto [alone, whole] = BestSeconds(
        [&] {
          DecodeJpegAlone(jpeg);
          EncodeJpegAlone(result);
        },
        [&] { WholePath(jpeg, jpegResult, crovanta::SaveJpegFile); });
    Report("JPEG " + fs::path(jpeg).filename().string(), alone, whole);
    Add(aloneSum, alone), Add(wholeSum, whole);
  }
  Report("JPEG to JPEG, all", aloneSum, wholeSum);
  aloneSum = wholeSum = Timing{};
  for (const std::string& png : inputs.pngs) {
    const crovanta::WorkBitmap result = ResultPixels(png);
    const auto [alone, whole] = BestSeconds(
        [&] {
          DecodePngAlone(png);
          crovanta::SavePngFile(result, pngResult);
        },
        [&] { WholePath(png, pngResult, crovanta::SavePngFile); });
    Report("PNG " + fs::path(png).filename().string(), alone, whole);
    Add(aloneSum, alone), Add(wholeSum, whole);
  }
  Report("PNG to PNG, all", aloneSum, wholeSum);
  ReportMemory(inputs.jpegs.front(), outFolder);
  return 0;
}
