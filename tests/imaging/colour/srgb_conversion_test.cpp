// Conversion to sRGB: Display P3 and Adobe RGB pixels end as lcms2's own
// transform makes them, in both pixel formats; sRGB, untagged, damaged and
// non-RGB profiles leave the pixels alone; nclx primaries convert as the
// profile they describe.
#include "imaging/colour/srgb_conversion.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "imaging/bitmap_fixtures.h"
#include "imaging/codec_fixtures.h"
#include "imaging/colour_profiles.h"

namespace crovanta::testing {
namespace {

std::vector<std::uint8_t> PixelBytes(const WorkBitmap& picture) {
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < picture.Height(); ++y) {
    bytes.insert(bytes.end(), picture.ScanLine(y),
                 picture.ScanLine(y) + std::ptrdiff_t{picture.Width()} * picture.BytesPerPixel());
  }
  return bytes;
}

WorkBitmap Sample(PixelFormat format) {
  std::mt19937 random(5);
  WorkBitmap picture = RandomPicture(61, 7, format, random);
  if (format == PixelFormat::Device32) {
    for (int y = 0; y < picture.Height(); ++y) {
      for (int x = 0; x < picture.Width(); ++x) picture.ScanLine(y)[x * 4 + 3] = 0;
    }
  }
  return picture;
}

TEST(SrgbConversion, WideGamutPixelsEndAsLcmsConvertsThem) {
  for (const auto& recipe : {DisplayP3(), AdobeRgb()}) {
    const std::vector<std::uint8_t> profile = ProfileBytes(recipe);
    for (const PixelFormat format : {PixelFormat::Device32, PixelFormat::Bgr24}) {
      WorkBitmap picture = Sample(format);
      std::vector<std::uint8_t> expected = PixelBytes(picture);
      LcmsToSrgb(profile, expected.data(), picture.Width() * picture.Height(), picture.BytesPerPixel());
      const std::vector<std::uint8_t> before = PixelBytes(picture);
      ConvertToSrgb(picture, EmbeddedColour{profile, std::nullopt});
      EXPECT_EQ(PixelBytes(picture), expected);
      EXPECT_NE(PixelBytes(picture), before);
    }
  }
}

TEST(SrgbConversion, PixelsWithoutAProfileToConvertAreLeftAlone) {
  std::vector<std::uint8_t> damaged = ProfileBytes(DisplayP3());
  damaged.resize(damaged.size() / 2);
  std::vector<std::uint8_t> scrambled = ProfileBytes(AdobeRgb());
  for (std::size_t i = 0; i < scrambled.size(); i += 5) scrambled[i] ^= 0x3C;
  const std::vector<std::uint8_t> grey = SavedProfile(cmsCreateGrayProfile(cmsD50_xyY(), nullptr));
  const std::vector<EmbeddedColour> untouched = {
      {},                                        // untagged
      {SrgbProfileBytes(), std::nullopt},        // sRGB itself
      {damaged, std::nullopt},                   // cut short
      {scrambled, std::nullopt},                 // scrambled
      {{'x', 'y', 'z'}, std::nullopt},           // not a profile
      {{}, NclxColour{1, 13}},                   // BT.709 primaries, sRGB curve
      {{}, NclxColour{2, 2}},                    // unspecified
      {{}, NclxColour{1, 1}},                    // BT.709 transfer, shown as sRGB
      {{}, NclxColour{9, 16}},                   // PQ: not converted
      {{}, NclxColour{99, 13}},                  // primaries unknown
  };
  for (std::size_t i = 0; i < untouched.size(); ++i) {
    SCOPED_TRACE(i);
    WorkBitmap picture = Sample(PixelFormat::Device32);
    const std::vector<std::uint8_t> before = PixelBytes(picture);
    ConvertToSrgb(picture, untouched[i]);
    EXPECT_EQ(PixelBytes(picture), before);
    EXPECT_FALSE(SrgbConversion::For(untouched[i]).has_value());
  }
  // A grey profile does not describe pixels of three colours.
  EXPECT_FALSE(SrgbConversion::For({grey, std::nullopt}).has_value());
}

TEST(SrgbConversion, NclxDisplayP3ConvertsAsTheDisplayP3Profile) {
  WorkBitmap fromNclx = Sample(PixelFormat::Device32);
  WorkBitmap fromProfile = Sample(PixelFormat::Device32);
  ConvertToSrgb(fromNclx, EmbeddedColour{{}, NclxColour{12, 13}});
  ConvertToSrgb(fromProfile, EmbeddedColour{ProfileBytes(DisplayP3()), std::nullopt});
  // The saved profile holds its colorants as 16.16 fixed-point numbers: a step
  // of rounding apart at most.
  const std::vector<std::uint8_t> nclx = PixelBytes(fromNclx), icc = PixelBytes(fromProfile);
  for (std::size_t i = 0; i < nclx.size(); ++i) EXPECT_LE(std::abs(int(nclx[i]) - int(icc[i])), 1) << i;
  EXPECT_TRUE(IsDeviceRasterWithZeroFourthBytes(fromNclx));
}

}  // namespace
}  // namespace crovanta::testing
