// How a WebP reaches the bitmap: lossless samples exactly, alpha over white by
// the PNG rule, an animation's first frame, the result format its storage
// chooses, and damaged or oversized files refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "imaging/batch/batch_run.h"
#include "imaging/codec_fixtures.h"
#include "imaging/formats/alpha_on_white.h"
#include "imaging/formats/file_kinds.h"
#include "imaging/formats/read_budget.h"
#include "imaging/formats/webp_file.h"
#include "imaging/image_error.h"
#include "imaging/webp_fixtures.h"

namespace crovanta::testing {
namespace {

WorkBitmap ReadWebpBytes(const TempFolder& folder, const std::vector<std::uint8_t>& bytes) {
  const std::string path = folder / "source.webp";
  WriteBytes(path, bytes);
  WorkBitmap picture;
  ReadWebpFile(path, picture);
  return picture;
}

// The source's pixels over white, as the reader must give them.
::testing::AssertionResult HoldsOverWhite(const WorkBitmap& picture, const BgraPicture& source,
                                          int tolerance = 0) {
  if (picture.Width() != source.width || picture.Height() != source.height) {
    return ::testing::AssertionFailure() << "size " << picture.Width() << " x " << picture.Height();
  }
  if (!IsDeviceRasterWithZeroFourthBytes(picture)) return ::testing::AssertionFailure() << "fourth bytes";
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      const std::uint8_t* s = source.bgra.data() + (std::size_t(y) * source.width + x) * 4;
      const std::uint8_t* p = picture.ScanLine(y) + x * 4;
      for (int c = 0; c < 3; ++c) {
        if (std::abs(int(p[c]) - int(BlendOntoWhite(s[c], s[3]))) > tolerance) {
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") byte " << c;
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(WebpReader, LosslessSamplesArrivePreciselyAndAlphaIsDrawnOverWhite) {
  TempFolder folder;
  for (const int alpha : {255, -1, 0}) {
    SCOPED_TRACE(alpha);
    const BgraPicture source = RandomBgra(37, 23, alpha, 7);
    EXPECT_TRUE(HoldsOverWhite(ReadWebpBytes(folder, EncodeWebpLossless(source)), source));
  }
}

TEST(WebpReader, LossyPictureComesCloseToItsSource) {
  TempFolder folder;
  const BgraPicture opaque = PlainBgra(40, 30, 30, 140, 220, 255);
  EXPECT_TRUE(HoldsOverWhite(ReadWebpBytes(folder, EncodeWebpLossy(opaque)), opaque, 6));
  // A lossy picture keeps its alpha lossless beside the colours.
  const BgraPicture halfClear = PlainBgra(40, 30, 30, 140, 220, 128);
  EXPECT_TRUE(HoldsOverWhite(ReadWebpBytes(folder, EncodeWebpLossy(halfClear)), halfClear, 6));
}

TEST(WebpReader, AnimationGivesItsFirstFrame) {
  TempFolder folder;
  // The first frame is clear round a red square: the encoder stores only the
  // square, at its offset on the canvas, which is white elsewhere.
  BgraPicture first = PlainBgra(32, 24, 0, 0, 0, 0);
  for (int y = 8; y < 16; ++y) {
    for (int x = 10; x < 20; ++x) {
      std::uint8_t* p = first.bgra.data() + (std::size_t(y) * 32 + x) * 4;
      p[2] = p[3] = 255;
    }
  }
  const BgraPicture second = PlainBgra(32, 24, 255, 0, 0, 255);
  for (const bool lossless : {true, false}) {
    SCOPED_TRACE(lossless);
    const WorkBitmap picture = ReadWebpBytes(folder, EncodeWebpAnimation({first, second}, lossless));
    EXPECT_TRUE(HoldsOverWhite(picture, first, lossless ? 0 : 8));
  }
}

TEST(WebpReader, ResultFormatFollowsHowThePictureIsStored) {
  TempFolder folder;
  const BgraPicture picture = RandomBgra(8, 8, 255, 1);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ResultFormat format;
    const char* resultName;
  };
  const std::vector<Case> cases = {
      {"lossless.webp", EncodeWebpLossless(picture), ResultFormat::Png, "lossless.png"},
      {"Lossy.WEBP", EncodeWebpLossy(picture), ResultFormat::Jpeg, "Lossy.jpg"},
      {"alpha.webp", EncodeWebpLossy(RandomBgra(8, 8, -1, 2)), ResultFormat::Jpeg, "alpha.jpg"},
      {"moving.webp", EncodeWebpAnimation({picture, picture}, true), ResultFormat::Png, "moving.png"},
      {"not-a-picture.webp", {'R', 'I', 'F', 'F'}, ResultFormat::Jpeg, "not-a-picture.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / c.name;
    WriteBytes(path, c.bytes);
    EXPECT_EQ(WebpResultFormat(path), c.format);
    const EntryPlan plan = PlanEntry(path);
    ASSERT_TRUE(plan.outputName);
    // Compared as paths: Windows names the folder with its own separator.
    EXPECT_EQ(std::filesystem::path(*plan.outputName), folder.Path() / "new files" / c.resultName);
    // --format still decides for every kind.
    BatchOptions asBmp;
    asBmp.format = ResultFormat::Bmp;
    EXPECT_EQ(PlanEntry(path, asBmp).format, ResultFormat::Bmp);
  }
  EXPECT_EQ(WebpResultFormat(folder / "missing.webp"), ResultFormat::Jpeg);
}

TEST(WebpReader, DamagedFilesAreRefusedWithTheReason) {
  TempFolder folder;
  const std::vector<std::uint8_t> whole = EncodeWebpLossy(RandomBgra(64, 64, 255, 3));
  std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
  // Lossy data decodes to something whatever it holds; lossless codes do not.
  std::vector<std::uint8_t> scrambled = EncodeWebpLossless(RandomBgra(64, 64, 255, 3));
  for (std::size_t i = 40; i < scrambled.size(); i += 3) scrambled[i] ^= 0x5A;
  for (const auto& bytes : {cut, scrambled, std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(12, 'x')}) {
    try {
      ReadWebpBytes(folder, bytes);
      ADD_FAILURE() << "read a damaged file of " << bytes.size() << " bytes";
    } catch (const ImageError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("WebP image is not valid: ", 0), 0u) << error.what();
    }
  }
}

// A WebP header with its canvas and its first frame, the bitstream claiming
// a picture of the given size and holding nothing more.
std::vector<std::uint8_t> LosslessHeaderClaiming(int width, int height) {
  std::vector<std::uint8_t> bitstream = {0x2F};
  const std::uint32_t bits = std::uint32_t(width - 1) | std::uint32_t(height - 1) << 14;
  for (int i = 0; i < 4; ++i) bitstream.push_back(std::uint8_t(bits >> (8 * i)));
  bitstream.resize(64, 0);
  std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'};
  const auto put32 = [&](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file.push_back(std::uint8_t(value >> (8 * i)));
  };
  put32(std::uint32_t(bitstream.size()));
  file.insert(file.end(), bitstream.begin(), bitstream.end());
  const std::uint32_t riffSize = std::uint32_t(file.size() - 8);
  for (int i = 0; i < 4; ++i) file[4 + i] = std::uint8_t(riffSize >> (8 * i));
  return file;
}

TEST(WebpReader, PictureTooLargeForTheBudgetIsRefusedBeforeItIsMade) {
  TempFolder folder;
  const ReadBudgetForTests budget(std::int64_t{64} << 20);
  try {
    ReadWebpBytes(folder, LosslessHeaderClaiming(16383, 16383));
    ADD_FAILURE() << "read a picture past the budget";
  } catch (const ImageError& error) {
    EXPECT_STREQ(error.what(), "Not enough memory for a picture of 16383 x 16383 pixels");
  }
  EXPECT_LT(budget.PeakHeld(), std::int64_t{1} << 20);
}

}  // namespace
}  // namespace crovanta::testing
