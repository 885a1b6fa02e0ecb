// Speed of the bilinear scaler, in destination megapixels per second, on the
// path cut and fit takes: straight from the rows of a read device-format
// picture (and, for comparison, from a 24-bit one); and row by row from source
// rows still in the cache, as the streaming batch scales.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "imaging/scaling/resample_bilinear.h"
#include "imaging/work_bitmap.h"

namespace crovanta {
namespace {

WorkBitmap NoisePicture(int width, int height, PixelFormat format) {
  WorkBitmap picture;
  picture.Reset(width, height, format, InitialPixels::Undefined);
  std::mt19937 random(1);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = picture.ScanLine(y);
    for (int i = 0; i < width * picture.BytesPerPixel(); ++i) row[i] = std::uint8_t(random());
  }
  return picture;
}

// args: source width, source height, destination width, source format (0: device, 1: 24 bits)
void BM_ResampleToWidth(benchmark::State& state) {
  const auto sourceWidth = int(state.range(0));
  const auto sourceHeight = int(state.range(1));
  const auto width = int(state.range(2));
  const auto height = int(std::int64_t{width} * sourceHeight / sourceWidth);
  const WorkBitmap source = NoisePicture(
      sourceWidth, sourceHeight, state.range(3) == 0 ? PixelFormat::Device32 : PixelFormat::Bgr24);
  WorkBitmap destination;
  destination.Reset(width, height, PixelFormat::Bgr24, InitialPixels::Undefined);
  for (auto _ : state) {
    ResampleBilinear(source.View(), destination);
    benchmark::DoNotOptimize(destination.ScanLine(0));
    benchmark::ClobberMemory();
  }
  const double pixels = double(width) * height;
  state.counters["dest_MPix/s"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The streaming path's case: each destination row from two source rows that
// were just decoded and are still in the cache. args as above.
void BM_ScaleRowsFromCache(benchmark::State& state) {
  const auto sourceWidth = int(state.range(0));
  const auto sourceHeight = int(state.range(1));
  const auto width = int(state.range(2));
  const auto height = int(std::int64_t{width} * sourceHeight / sourceWidth);
  const PixelFormat format = state.range(3) == 0 ? PixelFormat::Device32 : PixelFormat::Bgr24;
  const WorkBitmap rows = NoisePicture(sourceWidth, 2, format);
  const BilinearRowScaler scaler(sourceWidth, sourceHeight, width, height, format);
  std::vector<std::uint8_t> out(std::size_t(width) * 3);
  for (auto _ : state) {
    for (int y = 0; y < height; ++y) scaler.MakeRow(y, rows.ScanLine(0), rows.ScanLine(1), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["dest_MPix/s"] = benchmark::Counter(double(width) * height / 1e6,
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ScaleRowsFromCache)
    ->ArgNames({"srcW", "srcH", "dstW", "srcFmt"})
    ->Args({6000, 4000, 1920, 0})
    ->Args({6000, 4000, 1920, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ResampleToWidth)
    ->ArgNames({"srcW", "srcH", "dstW", "srcFmt"})
    ->Args({6000, 4000, 1920, 0})
    ->Args({6000, 4000, 1920, 1})
    ->Args({640, 480, 1920, 0})
    ->Args({640, 480, 1920, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace crovanta

BENCHMARK_MAIN();
