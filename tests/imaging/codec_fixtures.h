#pragma once
// Source files for the codec tests, written by the tests themselves with
// libpng, libjpeg and giflib, so each one shows exactly the rule under test.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/work_bitmap.h"

#if defined(__linux__)
#include <sys/resource.h>

#include <csignal>
#endif

namespace crovanta::testing {

#if defined(__linux__)
// While alive, no file this process writes can grow past the given size: the
// full disk a writer may meet halfway.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = SIG_DFL;
};
#endif

// What the readers of PNG, GIF and greyscale or CMYK JPEG files leave: the
// device format with a fourth byte of 0, so that a result of the same size can
// take the picture over as it is.
inline bool IsDeviceRasterWithZeroFourthBytes(const WorkBitmap& picture) {
  if (picture.Format() != PixelFormat::Device32) return false;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      if (picture.ScanLine(y)[x * 4 + 3] != 0) return false;
    }
  }
  return true;
}

// The picture's pixels as red, green, blue samples, row by row.
inline std::vector<std::uint8_t> RgbSamples(const WorkBitmap& picture) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const std::uint8_t* p = picture.ScanLine(y) + x * picture.BytesPerPixel();
      rgb.insert(rgb.end(), {p[2], p[1], p[0]});
    }
  }
  return rgb;
}

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
};

struct PngFixture {
  int width = 1;
  int height = 1;
  int colorType = 2;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  // Rows as the file stores them, each (width * channels * bitDepth + 7) / 8
  // bytes; 16-bit samples high byte first.
  std::vector<std::uint8_t> samples;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> paletteAlpha;  // tRNS of a palette file
  // tRNS of a grey or true-colour file: one grey value, or red, green, blue.
  std::optional<std::vector<std::uint16_t>> transparentColour;
  std::optional<std::uint32_t> gamma;  // gAMA as stored (gamma * 100000)
  bool srgb = false;
};
void WritePngFixture(const std::string& path, const PngFixture& png);

struct JpegFixture {
  int width = 1;
  int height = 1;
  int components = 3;  // 1 grey, 3 red-green-blue, 4 CMYK samples
  // The colour space stored in the file: grey, YCbCr, CMYK or YCCK.
  int storedColourSpace = 3;  // J_COLOR_SPACE
  bool progressive = false;
  int quality = 95;
  bool floatDct = false;
  // Sampling of the first component; the others are sampled 1 x 1. 0: the
  // library's default for the colour space.
  int hSampling = 0;
  int vSampling = 0;
  int restartRows = 0;  // MCU rows between restart markers; 0: none
  bool arithmetic = false;
  std::vector<std::uint8_t> samples;  // rows top first, components interleaved
};
std::vector<std::uint8_t> EncodeJpegFixture(const JpegFixture& jpeg);

struct GifFrameFixture {
  int left = 0;
  int top = 0;
  int width = 1;
  int height = 1;
  bool interlaced = false;
  std::vector<std::uint8_t> indices;  // row by row, top first
  std::vector<Rgb> localColours;      // none: the global table applies
  int transparentIndex = -1;
};
struct GifFixture {
  int screenWidth = 1;
  int screenHeight = 1;
  std::vector<Rgb> globalColours;
  std::vector<GifFrameFixture> frames;
};
void WriteGifFixture(const std::string& path, const GifFixture& gif);

// A smooth, slightly grainy picture as red, green, blue rows: colour edges,
// gradients and noise, so lossy coding has something to get wrong.
std::vector<std::uint8_t> PhotoLikeRgb(int width, int height, unsigned seed);

}  // namespace crovanta::testing
