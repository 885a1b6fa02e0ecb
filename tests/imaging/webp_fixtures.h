#pragma once
// WebP source files for the tests, encoded by libwebp itself.
#include <cstdint>
#include <vector>

namespace crovanta::testing {

// Blue, green, red, alpha pixels, row by row.
struct BgraPicture {
  int width = 1;
  int height = 1;
  std::vector<std::uint8_t> bgra;
};

// A picture of random pixels, alpha as given or random (alpha < 0).
BgraPicture RandomBgra(int width, int height, int alpha, unsigned seed);
// A picture of one colour.
BgraPicture PlainBgra(int width, int height, std::uint8_t blue, std::uint8_t green,
                      std::uint8_t red, std::uint8_t alpha);

// Lossless keeps every sample, also under transparent pixels.
std::vector<std::uint8_t> EncodeWebpLossless(const BgraPicture& picture);
std::vector<std::uint8_t> EncodeWebpLossy(const BgraPicture& picture, int quality = 90);
// An animation of the frames, each as large as the canvas, lossless or lossy.
std::vector<std::uint8_t> EncodeWebpAnimation(const std::vector<BgraPicture>& frames, bool lossless);

// The WebP file with the ICC profile added (as an ICCP chunk).
std::vector<std::uint8_t> WithIccProfile(const std::vector<std::uint8_t>& webp,
                                         const std::vector<std::uint8_t>& profile);

}  // namespace crovanta::testing
