// Colours kept true: a JPEG or PNG source's ICC profile is converted to sRGB
// under crovanta-batch --srgb, and only then (without it the result is what it
// always was); WebP sources are converted either way. Every converted result
// holds lcms2's own conversion of the pixels as read; a profile of sRGB, a
// damaged profile and a PNG with a gAMA chunk leave the pixels as read.
#include <gtest/gtest.h>
#include <zlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/batch_command.h"
#include "common/temp_folder.h"
#include "imaging/codec_fixtures.h"
#include "imaging/colour_profiles.h"
#include "imaging/exif_block.h"
#include "imaging/formats/bmp_file.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/png_file.h"
#include "imaging/formats/webp_file.h"
#include "imaging/webp_fixtures.h"

namespace crovanta::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Written into place byte by byte: GCC 12 sees bounds problems that are not
// there in inserts of small vectors.
void Put(Bytes& out, std::size_t& at, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[at++] = bytes[i];
}

void PutBigEndian(Bytes& out, std::size_t& at, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out[at++] = std::uint8_t(value >> shift);
}

// APP2 "ICC_PROFILE" segments carrying the profile in the given number of pieces.
Bytes JpegSegmentsOf(const Bytes& profile, int pieces = 1) {
  const std::size_t step = (profile.size() + pieces - 1) / pieces;
  Bytes all(profile.size() + std::size_t(pieces) * 18);
  std::size_t at = 0;
  for (int i = 0; i < pieces; ++i) {
    const std::size_t begin = i * step, end = std::min(profile.size(), begin + step);
    const std::size_t length = 2 + 14 + (end - begin);
    const std::uint8_t head[] = {0xFF, 0xE2, std::uint8_t(length >> 8), std::uint8_t(length)};
    Put(all, at, head, 4);
    Put(all, at, reinterpret_cast<const std::uint8_t*>("ICC_PROFILE"), 12);
    const std::uint8_t numbers[] = {std::uint8_t(i + 1), std::uint8_t(pieces)};
    Put(all, at, numbers, 2);
    Put(all, at, profile.data() + begin, end - begin);
  }
  all.resize(at);
  return all;
}

// The PNG file with an iCCP chunk holding the profile right after its header.
Bytes WithIccpChunk(const Bytes& png, const Bytes& profile) {
  uLongf packedSize = compressBound(uLong(profile.size()));
  Bytes packed(packedSize);
  compress(packed.data(), &packedSize, profile.data(), uLong(profile.size()));
  const std::size_t afterHeader = 8 + 25, bodySize = 4 + 6 + packedSize;
  Bytes joined(png.size() + bodySize + 8);
  std::size_t at = 0;
  Put(joined, at, png.data(), afterHeader);
  PutBigEndian(joined, at, std::uint32_t(bodySize - 4));
  const std::size_t body = at;
  Put(joined, at, reinterpret_cast<const std::uint8_t*>("iCCPwide\0\0"), 10);
  Put(joined, at, packed.data(), packedSize);
  PutBigEndian(joined, at, std::uint32_t(crc32(0, joined.data() + body, uInt(bodySize))));
  Put(joined, at, png.data() + afterHeader, png.size() - afterHeader);
  return joined;
}

class SrgbTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> arguments) {
    std::istringstream in;
    std::ostringstream out;
    err.str("");
    return RunBatchCommand(arguments, in, out, err, false);
  }

  // The source's result written as a BMP, without and with --srgb: its
  // samples, red, green, blue.
  std::pair<Bytes, Bytes> Results(const std::string& name) {
    std::pair<Bytes, Bytes> results;
    for (const bool srgb : {false, true}) {
      std::vector<std::string> arguments = {"--format", "bmp", folder / name};
      if (srgb) arguments.insert(arguments.begin(), "--srgb");
      EXPECT_EQ(Run(arguments), 0) << err.str();
      (srgb ? results.second : results.first) = Samples(name);
    }
    return results;
  }

  Bytes Samples(const std::string& name) {
    std::string stem = name.substr(0, name.rfind('.'));
    WorkBitmap result;
    ReadBmpFile(folder / ("new files/" + stem + ".bmp"), result);
    return RgbSamples(result);
  }

  TempFolder folder;
  std::ostringstream err;
};

// red, green, blue samples converted by lcms2 from the profile.
Bytes Converted(Bytes rgb, const Bytes& profile) {
  for (std::size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);  // to blue, green, red
  LcmsToSrgb(profile, rgb.data(), int(rgb.size() / 3), 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  return rgb;
}

TEST_F(SrgbTest, JpegAndPngProfilesAreConvertedUnderTheOptionAlone) {
  const Bytes p3 = ProfileBytes(DisplayP3()), adobe = ProfileBytes(AdobeRgb());
  JpegFixture jpeg;
  jpeg.width = 24, jpeg.height = 16;
  jpeg.samples = PhotoLikeRgb(jpeg.width, jpeg.height, 3);
  const Bytes plainJpeg = EncodeJpegFixture(jpeg);
  PngFixture png;
  png.width = 24, png.height = 16;
  png.samples = PhotoLikeRgb(png.width, png.height, 4);
  WritePngFixture(folder / "plain.png", png);
  const Bytes plainPng = ReadBytes(folder / "plain.png");
  PngFixture withGamma = png;
  withGamma.gamma = 45455;
  WritePngFixture(folder / "gamma.png", withGamma);
  Bytes damaged = p3;
  damaged.resize(200);

  struct Source {
    const char* name;
    Bytes bytes;
    const Bytes* profile;  // converted from under --srgb; none: left as read
  };
  const std::vector<Source> sources = {
      {"p3.jpg", WithSegment(plainJpeg, JpegSegmentsOf(p3)), &p3},
      {"adobe-in-pieces.jpg", WithSegment(plainJpeg, JpegSegmentsOf(adobe, 3)), &adobe},
      {"adobe.png", WithIccpChunk(plainPng, adobe), &adobe},
      {"srgb.jpg", WithSegment(plainJpeg, JpegSegmentsOf(SrgbProfileBytes())), nullptr},
      {"damaged.jpg", WithSegment(plainJpeg, JpegSegmentsOf(damaged)), nullptr},
      {"srgb.png", WithIccpChunk(plainPng, SrgbProfileBytes()), nullptr},
      {"gamma-rules.png", WithIccpChunk(ReadBytes(folder / "gamma.png"), p3), nullptr},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    WriteBytes(folder / source.name, source.bytes);
    WorkBitmap asRead;
    const std::string name = source.name;
    if (name.ends_with(".jpg")) {
      ReadJpegFile(folder / name, asRead);
    } else {
      ReadPngFile(folder / name, asRead);
    }
    const auto [plain, converted] = Results(name);
    EXPECT_EQ(plain, RgbSamples(asRead));
    EXPECT_EQ(converted, source.profile ? Converted(RgbSamples(asRead), *source.profile) : RgbSamples(asRead));
    if (source.profile) {
      EXPECT_NE(converted, plain);
    }
  }
}

TEST_F(SrgbTest, WebpProfilesAreConvertedWithOrWithoutTheOption) {
  const Bytes p3 = ProfileBytes(DisplayP3());
  const BgraPicture picture = RandomBgra(20, 12, 255, 9);
  WriteBytes(folder / "wide.webp", WithIccProfile(EncodeWebpLossless(picture), p3));
  Bytes rgb;
  for (std::size_t i = 0; i < picture.bgra.size(); i += 4) {
    rgb.insert(rgb.end(), {picture.bgra[i + 2], picture.bgra[i + 1], picture.bgra[i]});
  }
  const auto [plain, converted] = Results("wide.webp");
  EXPECT_EQ(plain, Converted(rgb, p3));
  EXPECT_EQ(converted, plain);
}

}  // namespace
}  // namespace crovanta::testing
