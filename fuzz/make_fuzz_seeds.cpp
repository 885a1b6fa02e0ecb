// Writes the seed files of the fuzz targets: small, valid files of every kind
// the readers take, made with the tests' own fixtures, and the hostile files
// at a small size. `make_fuzz_seeds FOLDER` fills FOLDER/{bmp,png,jpeg,gif,batch},
// FOLDER/webp and FOLDER/colour. The HEIF and AVIF seeds are the reader
// tests' own files (tests/imaging/formats/heif).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_settings.h"
#include "imaging/bmp_builder.h"
#include "imaging/formats/bmp_file.h"
#include "imaging/bitmap_fixtures.h"
#include "imaging/codec_fixtures.h"
#include "imaging/colour_profiles.h"
#include "imaging/webp_fixtures.h"
#include "imaging/hostile_files.h"

namespace fs = std::filesystem;
using namespace crovanta;
using namespace crovanta::testing;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A file that cannot be opened gives an empty vector, not an error.
Bytes ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, closed at the end of the statement, so the bytes are on file when the
// function returns and a ReadAll may follow at once. An existing file is replaced.
void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The scratch folder must exist already. It is needed for the last seed, since SaveBitmapFile
// writes to a path and the bytes are then read back.
std::vector<Bytes> BmpSeeds(const fs::path& scratch) {
  std::vector<Bytes> seeds;
  for (int depth : {1, 4, 8, 16, 24, 32}) {
    BmpLayout layout;
    layout.width = 5;
    layout.height = depth == 16 ? -3 : 3;  // one top-down
    layout.bitCount = static_cast<std::uint16_t>(depth);
    // BMP rows are padded to whole groups of four bytes. Five pixels of 24 bits take 15 bytes and
    // are stored in 16; five of 1 bit still take 4.
    const int rowBytes = ((5 * depth + 31) / 32) * 4;
    for (int i = 0; i < rowBytes * 3; ++i) layout.pixels.push_back(static_cast<std::uint8_t>(i * 37));
    // A full palette, 2, 16 or 256 entries, so that no index in the pixel bytes points past its
    // end.
    if (depth <= 8) layout.palette.assign(std::size_t{1} << depth, {10, 200, 90});
    seeds.push_back(BuildBmp(layout));
  }
  BmpLayout rle;
  rle.width = 6;
  rle.height = 2;
  rle.bitCount = 8;
  rle.compression = 1;
  rle.palette.assign(4, {1, 2, 3});
  // Three pixels of index 1, then a literal run 1, 2, 3 with a padding byte to keep it even, which
  // fills the row of 6. After the end of line come a move by one pixel and the end of the bitmap,
  // so the second row gets no pixel data.
  rle.pixels = {3, 1, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 0, 0, 1};
  seeds.push_back(BuildBmp(rle));
  std::mt19937 random(1);
  SaveBitmapFile(RandomPicture(7, 4, PixelFormat::Device32, random), (scratch / "a.bmp").string());
  seeds.push_back(ReadAll(scratch / "a.bmp"));
  return seeds;
}

std::vector<Bytes> PngSeeds(const fs::path& scratch) {
  std::vector<Bytes> seeds;
  struct Kind { int colorType, bitDepth, channels; bool interlaced; };
  for (const Kind& kind : {Kind{0, 1, 1, false}, Kind{0, 16, 1, true}, Kind{2, 8, 3, false},
                           Kind{3, 4, 1, false}, Kind{4, 8, 2, true}, Kind{6, 16, 4, false}}) {
    PngFixture png;
    png.width = 9;
    png.height = 5;
    png.colorType = kind.colorType;
    png.bitDepth = kind.bitDepth;
    png.interlaced = kind.interlaced;
    // PNG rows are packed and rounded up to one byte only: nine pixels of 1 bit take 2 bytes, nine
    // of four 16-bit channels take 72.
    const int rowBytes = (9 * kind.channels * kind.bitDepth + 7) / 8;
    for (int i = 0; i < rowBytes * 5; ++i) png.samples.push_back(static_cast<std::uint8_t>(i * 13));
    if (kind.colorType == 3) {
      png.palette.assign(16, Rgb{200, 30, 60});
      // Fewer alpha values than colours is valid: index 0 is clear, index 1 half clear, and the
      // other 14 count as opaque.
      png.paletteAlpha = {0, 128};
    }
    // These are the first three samples, 0 * 13, 1 * 13 and 2 * 13, so the key matches the top
    // left pixel.
    if (kind.colorType == 2) png.transparentColour = std::vector<std::uint16_t>{0, 13, 26};
    if (kind.colorType == 6) png.gamma = 45455;
    WritePngFixture((scratch / "a.png").string(), png);
    seeds.push_back(ReadAll(scratch / "a.png"));
  }
  seeds.push_back(PngDeflateBomb(PngBomb{64, 64, 6, 8, true}));
  return seeds;
}

std::vector<Bytes> JpegSeeds() {
  std::vector<Bytes> seeds;
  struct Kind { int components, colourSpace; bool progressive; };
  for (const Kind& kind : {Kind{1, 1, false}, Kind{3, 3, false}, Kind{3, 3, true}, Kind{4, 4, false},
                           Kind{4, 5, true}}) {
    JpegFixture jpeg;
    // Neither side is a multiple of 8, so the blocks at the right and lower edges are only partly
    // covered by the picture.
    jpeg.width = 19;
    jpeg.height = 11;
    jpeg.components = kind.components;
    jpeg.storedColourSpace = kind.colourSpace;
    jpeg.progressive = kind.progressive;
    jpeg.quality = 75;
    const std::vector<std::uint8_t> rgb = PhotoLikeRgb(19, 11, 3);
    for (std::size_t i = 0; i < std::size_t(19 * 11); ++i) {
      // A fourth component repeats the first, as 3 % 3 is 0; a single one takes only the first of
      // each three.
      for (int c = 0; c < kind.components; ++c) jpeg.samples.push_back(rgb[i * 3 + std::size_t(c % 3)]);
    }
    seeds.push_back(EncodeJpegFixture(jpeg));
  }
  seeds.push_back(ProgressiveJpegScanFlood(64, 48, 20, false));
  return seeds;
}

std::vector<Bytes> GifSeeds(const fs::path& scratch) {
  std::vector<Bytes> seeds;
  GifFixture gif;
  gif.screenWidth = 12;
  gif.screenHeight = 9;
  gif.globalColours = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  GifFrameFixture first;
  first.left = 2;
  first.top = 1;
  first.width = 8;
  first.height = 7;
  first.interlaced = true;
  first.transparentIndex = 2;
  // 56 is 8 x 7, one index per pixel of the frame, and i % 4 stays within the four colours of
  // either table.
  for (int i = 0; i < 56; ++i) first.indices.push_back(static_cast<std::uint8_t>(i % 4));
  // The copy keeps place, size, transparent index and indices, so the same pixels are looked up in
  // the local colours.
  GifFrameFixture second = first;
  second.interlaced = false;
  second.localColours = {{9, 9, 9}, {90, 90, 90}, {190, 190, 190}, {250, 250, 250}};
  gif.frames = {first, second};
  WriteGifFixture((scratch / "a.gif").string(), gif);
  seeds.push_back(ReadAll(scratch / "a.gif"));
  seeds.push_back(GifFrameWithoutData(40, 30));
  return seeds;
}

void WriteSeeds(const fs::path& folder, const std::vector<Bytes>& seeds, const Bytes& prefix = {}) {
  fs::create_directories(folder);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    // The prefix goes before every seed, as the batch target reads its settings from the front of
    // the input.
    Bytes bytes = prefix;
    bytes.insert(bytes.end(), seeds[i].begin(), seeds[i].end());
    Write(folder / ("seed-" + std::to_string(i)), bytes);
  }
}

std::vector<Bytes> WebpSeeds() {
  const BgraPicture opaque = RandomBgra(9, 5, 255, 1), clear = RandomBgra(9, 5, -1, 2);
  return {EncodeWebpLossless(opaque), EncodeWebpLossless(clear), EncodeWebpLossy(opaque),
          EncodeWebpLossy(clear), EncodeWebpAnimation({clear, opaque}, true),
          EncodeWebpAnimation({opaque, clear}, false),
          WithIccProfile(EncodeWebpLossless(opaque), ProfileBytes(DisplayP3()))};
}

// A first byte of 0 and an ICC profile; an odd one and nclx codes.
std::vector<Bytes> ColourSeeds() {
  std::vector<Bytes> seeds;
  for (const Bytes& profile : {ProfileBytes(DisplayP3()), ProfileBytes(AdobeRgb()), SrgbProfileBytes()}) {
    Bytes seed = {0};
    seed.insert(seed.end(), profile.begin(), profile.end());
    seeds.push_back(seed);
  }
  // Read by the colour target as primaries 12 and transfer 13.
  seeds.push_back({1, 12, 13});
  seeds.push_back({1, 9, 8});
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path out = argc > 1 ? argv[1] : "fuzz-seeds";
  const fs::path scratch = out / "scratch";
  fs::create_directories(scratch);
  // The order must be that of kKinds in fuzz_settings.h, because the position becomes the settings
  // byte that picks the source's file ending.
  const std::vector<std::pair<std::string, std::vector<Bytes>>> kinds = {
      {"bmp", BmpSeeds(scratch)}, {"png", PngSeeds(scratch)}, {"jpeg", JpegSeeds()}, {"gif", GifSeeds(scratch)}};
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    WriteSeeds(out / kinds[k].first, kinds[k].second);
    // The batch seeds: this kind, cut 1 to 3 pixels, scaled to 26 wide and kept in size.
    const auto kind = static_cast<std::uint8_t>(k);
    // The prefix must be kSettingsBytes long, or the source would start at the wrong byte. Here 3
    // leaves the format unset, 9, 10, 11 and 8 less 8 give the edges 1, 2, 3 and 0, and 13 is
    // doubled to 26.
    WriteSeeds(out / "batch" / kinds[k].first, kinds[k].second, {kind, 3, 9, 10, 11, 8, 1, 13});
    WriteSeeds(out / "batch" / (kinds[k].first + "-kept"), kinds[k].second, {kind, 0, 8, 8, 8, 8, 0, 0});
  }
  // No batch seeds for WebP, as kKinds has no such ending.
  WriteSeeds(out / "webp", WebpSeeds());
  WriteSeeds(out / "colour", ColourSeeds());
  // The seeds are all in memory or written by now, so the scratch files can go and are not left
  // among them.
  fs::remove_all(scratch);
  return 0;
}
