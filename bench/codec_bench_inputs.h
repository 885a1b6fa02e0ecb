#pragma once
// Photo-like inputs for the codec benchmark, made once into a build folder:
// the photographs of the desktop backgrounds package scaled up to camera size,
// with a little grain so they compress like camera files.
#include <cstddef>
#include <string>
#include <vector>

#include "imaging/work_bitmap.h"

namespace crovanta::bench {

struct BenchInputs {
  std::vector<std::string> jpegs;  // about 24 megapixels each
  std::vector<std::string> pngs;   // about 8 megapixels each
};

// Makes the files in folder unless they are there already.
BenchInputs PrepareBenchInputs(const std::string& folder);
// How many photographs the inputs are made from.
inline constexpr std::size_t kPhotoCount = 3;
// Photograph index (below kPhotoCount) scaled to about the given number of
// pixels, with grain, for inputs of other kinds.
WorkBitmap CameraSizedPhoto(std::size_t index, double megapixels, unsigned seed);
// A JPEG of about the given size in folder, made unless it is there already.
std::string PrepareLargeJpeg(const std::string& folder, double megapixels);
// A JPEG of the photo squeezed to width x height in folder, made unless it is there already.
std::string PrepareJpegOfSize(const std::string& folder, int width, int height);

}  // namespace crovanta::bench
