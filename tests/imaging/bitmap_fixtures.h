#pragma once
// Small pictures built in memory for the image core's tests.
#include <cstdint>
#include <random>
#include <vector>

#include "imaging/work_bitmap.h"

namespace crovanta::testing {

// A picture whose pixels hold the given grey values, row by row, in all three
// colour bytes; pixels beyond the values stay white.
inline WorkBitmap GreyPicture(int width, int height, const std::vector<int>& values,
                              PixelFormat format = PixelFormat::Bgr24) {
  WorkBitmap picture;
  picture.Reset(width, height, format, InitialPixels::White);
  const int bytes = BytesPerPixel(format);
  for (std::size_t i = 0; i < values.size() && int(i) < width * height; ++i) {
    std::uint8_t* pixel = picture.ScanLine(int(i) / width) + (int(i) % width) * bytes;
    for (int c = 0; c < 3; ++c) pixel[c] = std::uint8_t(values[i]);
  }
  return picture;
}

// Every byte of every pixel random, the fourth byte of device pixels included.
inline WorkBitmap RandomPicture(int width, int height, PixelFormat format, std::mt19937& random) {
  WorkBitmap picture;
  picture.Reset(width, height, format, InitialPixels::White);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < width * BytesPerPixel(format); ++i) {
      picture.ScanLine(y)[i] = std::uint8_t(byte(random));
    }
  }
  return picture;
}

// The grey value (first colour byte) of each pixel, row by row.
inline std::vector<int> GreyValues(const WorkBitmap& picture) {
  std::vector<int> values;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      values.push_back(picture.ScanLine(y)[x * picture.BytesPerPixel()]);
    }
  }
  return values;
}

// The colour bytes (blue, green, red) of pixel (x, y).
inline std::vector<int> Colour(const WorkBitmap& picture, int x, int y) {
  const std::uint8_t* p = picture.ScanLine(y) + x * picture.BytesPerPixel();
  return {p[0], p[1], p[2]};
}

// Whether both hold the same size, format and pixel bytes (padding aside).
inline bool SamePixels(const WorkBitmap& a, const WorkBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Format() != b.Format()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    for (int i = 0; i < a.Width() * a.BytesPerPixel(); ++i) {
      if (a.ScanLine(y)[i] != b.ScanLine(y)[i]) return false;
    }
  }
  return true;
}

}  // namespace crovanta::testing
