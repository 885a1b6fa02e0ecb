/*
 * Makes the picture files the benchmarks read and keeps them in a folder, so later runs find them
 * ready. A source photograph, or a computed scene when it is missing, is scaled to the wanted
 * size, given random grain and saved as JPEG or PNG. The seeds are fixed, so files made again from
 * the same source get the same grain. Whether a file is made depends only on its being there:
 * after a change to sizes, seeds or grain, the folder has to be emptied for the change to show.
 */
#include "codec_bench_inputs.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <stdexcept>

#include "imaging/formats/jpeg_file.h"
#include "imaging/scaling/resample_bilinear.h"
#include "imaging/work_bitmap.h"

namespace crovanta::bench {
namespace {

// Installed by scripts/bench-setup.sh; without them a synthetic scene stands in.
const char* const kPhotoFolder = "/usr/share/backgrounds/mate/nature";
// The order matters: a photograph's position is the index callers pass and also picks its seeds
// and its file name.
const char* const kPhotos[kPhotoCount] = {"Aqua.jpg", "Garden.jpg", "LadyBird.jpg"};

// Each channel gives the encoders something different. Blue is smooth waves between 28 and 228,
// green a checkerboard of 40-pixel squares with hard edges and short ramps, and red a ramp from
// left to right that reaches 127 at x = 1280 of 2560.
WorkBitmap SyntheticScene(int width, int height) {
  WorkBitmap scene;
  scene.Reset(width, height, PixelFormat::Bgr24, InitialPixels::Undefined);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* p = scene.ScanLine(y);
    for (int x = 0; x < width; ++x, p += 3) {
      p[0] = std::uint8_t(128 + 100 * std::sin(x * 0.011) * std::cos(y * 0.017));
      p[1] = std::uint8_t((x / 40 + y / 40) % 2 ? 90 + y % 50 : 170 - x % 60);
      p[2] = std::uint8_t(255 * x / width);
    }
  }
  return scene;
}

WorkBitmap SourcePhoto(std::size_t index) {
  const std::filesystem::path photo = std::filesystem::path(kPhotoFolder) / kPhotos[index];
  WorkBitmap picture;
  if (std::filesystem::exists(photo)) {
    ReadJpegFile(photo.string(), picture);
  } else {
    std::cerr << "note: " << photo.string() << " is missing (scripts/bench-setup.sh installs it); "
              << "using a synthetic scene\n";
    picture = SyntheticScene(2560, 1600);
  }
  return picture;
}

// Scales the photo to the given size and adds grain.
WorkBitmap Grained(const WorkBitmap& photo, int width, int height, unsigned seed) {
  // The grain is added after scaling, so it stays one pixel fine instead of being blurred by the
  // enlargement.
  WorkBitmap large;
  large.Reset(width, height, PixelFormat::Bgr24, InitialPixels::Undefined);
  ResampleBilinear(photo.View(), large);
  std::mt19937 random(seed);
  std::normal_distribution<float> grain(0.0f, 5.0f);
  for (int y = 0; y < large.Height(); ++y) {
    std::uint8_t* row = large.ScanLine(y);
    for (int i = 0; i < large.Width() * 3; ++i) {
      // The sum is clamped before the cast, because converting a float outside 0 to 255 to a byte
      // is undefined. For example, 250 plus a grain of 8 becomes 255.
      row[i] = std::uint8_t(std::clamp(float(row[i]) + grain(random), 0.0f, 255.0f));
    }
  }
  return large;
}

// Scales the photo to about the given number of pixels and adds grain.
WorkBitmap CameraSized(const WorkBitmap& photo, double megapixels, unsigned seed) {
  // From width x height = pixels and width / height = aspect follows width = sqrt(pixels x
  // aspect). A 2560 x 1600 scene at 24 megapixels has aspect 1.6, which gives 6197 x 3873, or
  // 24,000,981 pixels.
  const double aspect = double(photo.Width()) / photo.Height();
  const int width = int(std::lround(std::sqrt(megapixels * 1e6 * aspect)));
  return Grained(photo, width, int(std::lround(width / aspect)), seed);
}

// Written the way most programs write PNG files: libpng's default settings.
void WritePlainPng(const WorkBitmap& picture, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot create " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // An error in a later libpng call jumps back to this point and leaves as an exception.
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng could not write " + path);
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(picture.Width()), png_uint_32(picture.Height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The bitmap's rows run blue, green, red while PNG stores red first, so libpng swaps them as it
  // writes.
  png_set_bgr(png);
  for (int y = 0; y < picture.Height(); ++y) {
    png_write_row(png, const_cast<png_bytep>(picture.ScanLine(y)));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

}  // namespace

// Reads and scales the photograph anew on every call, so callers that need the picture again
// should keep it.
WorkBitmap CameraSizedPhoto(std::size_t index, double megapixels, unsigned seed) {
  return CameraSized(SourcePhoto(index), megapixels, seed);
}

BenchInputs PrepareBenchInputs(const std::string& folder) {
  std::filesystem::create_directories(folder);
  BenchInputs inputs;
  for (std::size_t i = 0; i < std::size(kPhotos); ++i) {
    const std::string stem = folder + "/photo-" + std::to_string(i + 1);
    inputs.jpegs.push_back(stem + ".jpg");
    inputs.pngs.push_back(stem + ".png");
    // The pair is skipped only when both files exist; if either is missing, both are written
    // again.
    if (std::filesystem::exists(inputs.jpegs.back()) && std::filesystem::exists(inputs.pngs.back())) {
      continue;
    }
    std::cerr << "making " << stem << ".jpg and .png\n";
    const WorkBitmap photo = SourcePhoto(i);
    SaveJpegFile(CameraSized(photo, 24.0, unsigned(i)), inputs.jpegs.back());
    // The offset of 100 keeps the PNG seeds apart from the JPEG ones: the first photograph uses 0
    // and 100.
    WritePlainPng(CameraSized(photo, 8.0, unsigned(i) + 100), inputs.pngs.back());
  }
  return inputs;
}

std::string PrepareLargeJpeg(const std::string& folder, double megapixels) {
  std::filesystem::create_directories(folder);
  // The name holds whole megapixels only, so 24.7 is filed as large-24mp.jpg.
  const std::string path = folder + "/large-" + std::to_string(int(megapixels)) + "mp.jpg";
  if (!std::filesystem::exists(path)) {
    std::cerr << "making " << path << "\n";
    SaveJpegFile(CameraSized(SourcePhoto(0), megapixels, 7), path);
  }
  return path;
}

// The photograph is stretched to exactly this width and height without keeping its proportions,
// which allows very wide or very tall inputs.
std::string PrepareJpegOfSize(const std::string& folder, int width, int height) {
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/shape-" + std::to_string(width) + "x" + std::to_string(height) + ".jpg";
  if (!std::filesystem::exists(path)) {
    std::cerr << "making " << path << "\n";
    SaveJpegFile(Grained(SourcePhoto(1), width, height, 11), path);
  }
  return path;
}

}  // namespace crovanta::bench
