#pragma once
// Small files made the way an attacker makes them: headers that claim far more
// than the data holds, or data that asks a decoder for as much work as its
// format allows. Tests, the fuzzing seeds and the cost benchmark share them.
#include <cstdint>
#include <vector>

namespace crovanta::testing {

// A progressive colour JPEG of the given size whose scans carry no data at all:
// each one still makes the decoder visit every block it covers. Chroma is
// halved both ways unless fullChroma.
std::vector<std::uint8_t> ProgressiveJpegScanFlood(int width, int height, int scans,
                                                   bool fullChroma);

// A baseline colour JPEG whose one scan has no data: the decoder makes up
// every block of the picture itself.
std::vector<std::uint8_t> BaselineJpegWithoutData(int width, int height);

// A BMP of 8-bit run-length data whose runs fill the picture with one colour:
// a few bytes a row claim a raster of 4 bytes a pixel.
std::vector<std::uint8_t> RunLengthBmpOfOneColour(int width, int height);

// A GIF whose one frame covers the whole screen, with no image data after it.
std::vector<std::uint8_t> GifFrameWithoutData(int width, int height);

// A PNG whose IDAT holds a valid zlib stream of all-zero rows, compressed as far
// as deflate goes (about 1000 to 1). colorType and bitDepth as the PNG header
// stores them; truncated keeps only the first 100 bytes of that stream.
struct PngBomb {
  int width = 1;
  int height = 1;
  int colorType = 6;
  int bitDepth = 8;
  bool interlaced = false;
  bool truncated = false;
};
std::vector<std::uint8_t> PngDeflateBomb(const PngBomb& bomb);

}  // namespace crovanta::testing
