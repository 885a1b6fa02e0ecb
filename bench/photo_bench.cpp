// The batch on phone and web photos against its floor: the libraries' own
// decode of the picture alone, plus our writer writing the already-made
// 1920-wide result:
//   HEIC:  libheif's heif_decode_image of the primary picture to interleaved
//          RGB (libde265 decoding HEVC), the result written as JPEG;
//   WebP:  libwebp's WebPDecodeRGB of the whole file in memory, the result
//          written as JPEG (lossy) or PNG (lossless).
// Ours is whole crovanta-batch processes over 8 files of about 12 megapixels
// (cut 10, 20, 30, 40, to 1920 wide) with --jobs 1 and --jobs 2, floor and
// ours in turns as stream_bench takes them. Neither library gives rows in
// order for these files, so both sides hold the whole picture.
//
//   photo_bench [input folder] [rounds]
//   (default: codec-inputs beside the program, 5)
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef CROVANTA_HEIC
#include <libheif/heif.h>
#endif

#include "batch_process.h"
#include "codec_bench_inputs.h"
#include "floor_timing.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/png_file.h"

namespace crovanta::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kMegapixels = 12.0;
constexpr const char* kLibraryFloor = "floor (library decode alone)";

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
  if (!file) throw std::runtime_error("cannot write " + path);
}

// The picture's blue, green, red rows packed without gaps, as the encoders take them.
std::vector<std::uint8_t> PackedBgr(const WorkBitmap& picture) {
  const std::size_t rowBytes = std::size_t(picture.Width()) * 3;
  std::vector<std::uint8_t> packed(rowBytes * std::size_t(picture.Height()));
  for (int y = 0; y < picture.Height(); ++y) {
    std::copy_n(picture.ScanLine(y), rowBytes, packed.begin() + std::ptrdiff_t(rowBytes * std::size_t(y)));
  }
  return packed;
}

enum class WebpStorage { Lossy, Lossless };

void SaveWebp(const WorkBitmap& picture, WebpStorage storage, const std::string& path) {
  const std::vector<std::uint8_t> bgr = PackedBgr(picture);
  std::uint8_t* encoded = nullptr;
  const int stride = picture.Width() * 3;
  const std::size_t size =
      storage == WebpStorage::Lossy
          ? WebPEncodeBGR(bgr.data(), picture.Width(), picture.Height(), stride, 90, &encoded)
          : WebPEncodeLosslessBGR(bgr.data(), picture.Width(), picture.Height(), stride, &encoded);
  if (size == 0) throw std::runtime_error("libwebp could not encode " + path);
  WriteBytes(path, encoded, size);
  WebPFree(encoded);
}

// Inputs of one kind made from the first count photographs, unless they are there already.
template <typename Save>
std::vector<std::string> PhotoInputs(const std::string& folder, const std::string& stem,
                                     const std::string& extension, std::size_t count, Save save) {
  fs::create_directories(folder);
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < count; ++i) {
    paths.push_back(folder + "/" + stem + "-" + std::to_string(i + 1) + extension);
    if (fs::exists(paths.back())) continue;
    std::cerr << "making " << paths.back() << '\n';
    save(CameraSizedPhoto(i, kMegapixels, unsigned(i) + 200), paths.back());
  }
  return paths;
}

void DecodeWebp(const std::string& path) {
  const std::vector<std::uint8_t> bytes = FileBytes(path);
  int width = 0;
  int height = 0;
  std::uint8_t* rgb = WebPDecodeRGB(bytes.data(), bytes.size(), &width, &height);
  if (!rgb) std::cerr << "libwebp could not decode " << path << '\n';
  WebPFree(rgb);
}

#ifdef CROVANTA_HEIC
void Check(heif_error error, const std::string& what) {
  if (error.code != heif_error_Ok) throw std::runtime_error(what + ": " + error.message);
}

// With libheif's HEVC encoder (x265), at the quality phones store photos in.
void SaveHeic(const WorkBitmap& picture, const std::string& path) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  Check(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder),
        "libheif has no HEVC encoder here");
  heif_encoder_set_lossy_quality(encoder, 85);
  heif_image* image = nullptr;
  Check(heif_image_create(picture.Width(), picture.Height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image),
        "heif_image_create");
  Check(heif_image_add_plane(image, heif_channel_interleaved, picture.Width(), picture.Height(), 8),
        "heif_image_add_plane");
  int stride = 0;
  std::uint8_t* rgb = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < picture.Height(); ++y) {
    const std::uint8_t* bgr = picture.ScanLine(y);
    std::uint8_t* out = rgb + std::ptrdiff_t(stride) * y;
    for (int x = 0; x < picture.Width() * 3; x += 3) {
      out[x] = bgr[x + 2];
      out[x + 1] = bgr[x + 1];
      out[x + 2] = bgr[x];
    }
  }
  Check(heif_context_encode_image(context, image, encoder, nullptr, nullptr), "encoding " + path);
  Check(heif_context_write_to_file(context, path.c_str()), "writing " + path);
  heif_image_release(image);
  heif_encoder_release(encoder);
  heif_context_free(context);
}

void DecodeHeic(const std::string& path) {
  heif_context* context = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  Check(heif_context_read_from_file(context, path.c_str(), nullptr), path);
  Check(heif_context_get_primary_image_handle(context, &handle), path);
  Check(heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr), path);
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(context);
}
#endif

}  // namespace
}  // namespace crovanta::bench

int main(int argc, char** argv) {
  using namespace crovanta::bench;
  StartBatchRunner();
  const fs::path here = fs::absolute(fs::path(argv[0])).parent_path();
  const std::string inputFolder = argc > 1 ? argv[1] : (here / "codec-inputs").string();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string outFolder = (here / "photo-results").string();
  fs::create_directories(outFolder);
  const std::string photoFolder = inputFolder + "/photos";

  // Lossless encoding of 12 megapixels takes long: one photograph stands for all.
  const auto lossy = PhotoInputs(photoFolder, "lossy", ".webp", kPhotoCount, [](const auto& picture, const auto& path) {
    SaveWebp(picture, WebpStorage::Lossy, path);
  });
  const auto lossless = PhotoInputs(photoFolder, "lossless", ".webp", 1, [](const auto& picture, const auto& path) {
    SaveWebp(picture, WebpStorage::Lossless, path);
  });
#ifdef CROVANTA_HEIC
  const auto heic = PhotoInputs(photoFolder, "photo", ".heic", kPhotoCount, SaveHeic);
#endif
  PrintLoad("at start");
#ifdef CROVANTA_HEIC
  EightFilesAgainstTheFloor("8 x 12 MP HEIC to JPEG", kLibraryFloor,
                            EightFiles(heic, photoFolder + "/eight", ".heic"), DecodeHeic,
                            crovanta::SaveJpegFile, outFolder + "/floor.jpg", outFolder, rounds);
#else
  std::cout << "this build reads no HEIC (-DCROVANTA_HEIC=OFF): its figures are left out\n";
#endif
  EightFilesAgainstTheFloor("8 x 12 MP lossy WebP to JPEG", kLibraryFloor,
                            EightFiles(lossy, photoFolder + "/eight", ".webp"), DecodeWebp,
                            crovanta::SaveJpegFile, outFolder + "/floor.jpg", outFolder, rounds);
  EightFilesAgainstTheFloor("8 x 12 MP lossless WebP to PNG", kLibraryFloor,
                            EightFiles(lossless, photoFolder + "/eight-lossless", ".webp"), DecodeWebp,
                            crovanta::SavePngFile, outFolder + "/floor.png", outFolder, rounds);
  PrintLoad("at end");
  return 0;
}
