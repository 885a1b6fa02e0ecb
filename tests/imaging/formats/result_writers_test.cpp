// What both result writers promise when the file system says no: the file's
// name and the system's reason, no part left behind, no earlier result lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "imaging/bitmap_fixtures.h"
#include "imaging/codec_fixtures.h"
#include "imaging/formats/bmp_file.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/png_file.h"
#include "imaging/image_error.h"

namespace crovanta::testing {
namespace {

struct ResultWriter {
  const char* name;
  void (*save)(const WorkBitmap&, const std::string&);
  const char* extension;
  std::vector<std::uint8_t> signature;
};

class ResultWriterTest : public ::testing::TestWithParam<ResultWriter> {
 protected:
  std::string ErrorOfSaving(const WorkBitmap& picture, const std::string& path) {
    try {
      GetParam().save(picture, path);
    } catch (const ImageError& error) {
      return error.what();
    }
    return "no error";
  }
  std::string Result(const std::string& stem) const { return folder_ / (stem + GetParam().extension); }
  long FilesInFolder() const {
    return long(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}));
  }

  TempFolder folder_;
  std::mt19937 random_{3};
};

TEST_P(ResultWriterTest, ReplacesAnEarlierResult) {
  const std::string path = Result("result");
  WriteBytes(path, std::vector<std::uint8_t>(100000, 7));
  GetParam().save(GreyPicture(2, 2, {1, 2, 3, 4}), path);
  const std::vector<std::uint8_t> written = ReadBytes(path);
  const std::vector<std::uint8_t>& signature = GetParam().signature;
  ASSERT_GT(written.size(), signature.size());
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), written.begin()));
  EXPECT_LT(written.size(), 100000u);
}

TEST_P(ResultWriterTest, FileThatCannotBeCreatedNamesItAndLeavesNothingBehind) {
  const WorkBitmap picture = GreyPicture(2, 2, {1, 2, 3, 4});
  // A folder in the result's place cannot be replaced by a file.
  const std::string blocked = Result("blocked");
  std::filesystem::create_directory(blocked);
  for (const std::string& path : {Result("missing/result"), blocked}) {
    SCOPED_TRACE(path);
    const std::string error = ErrorOfSaving(picture, path);
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  EXPECT_EQ(FilesInFolder(), 1) << "a temporary file was left behind";
}

// The full disk comes from the process's file-size limit, which only Linux has.
#if defined(__linux__)
TEST_P(ResultWriterTest, WriteFailingHalfwayKeepsTheEarlierResultAndLeavesNoPart) {
  // Noise does not compress: far more than the 20000 bytes the disk takes.
  const WorkBitmap picture = RandomPicture(300, 300, PixelFormat::Bgr24, random_);
  const std::string path = Result("result");
  const std::vector<std::uint8_t> earlier = {1, 2, 3};
  WriteBytes(path, earlier);
  std::string error;
  {
    const FileSizeLimit fullDisk(20000);
    error = ErrorOfSaving(picture, path);
  }
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("too large"), std::string::npos) << "the system's reason: " << error;
  EXPECT_EQ(ReadBytes(path), earlier);
  EXPECT_EQ(FilesInFolder(), 1) << "a part of the result was left behind";
}
#endif

TEST_P(ResultWriterTest, NameAsLongAsTheSystemTakesIsWritten) {
  // 255 bytes is the longest file name most file systems hold.
  const std::string path = Result(std::string(255 - std::string(GetParam().extension).size(), 'n'));
  EXPECT_EQ(ErrorOfSaving(GreyPicture(2, 2, {1, 2, 3, 4}), path), "no error");
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_EQ(FilesInFolder(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, ResultWriterTest,
    ::testing::Values(
        ResultWriter{"Bmp", SaveBitmapFile, ".bmp", {'B', 'M'}},
        ResultWriter{"Png", SavePngFile, ".png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
        ResultWriter{"Jpeg", SaveJpegFile, ".jpg", {0xFF, 0xD8, 0xFF, 0xE0}}),
    [](const ::testing::TestParamInfo<ResultWriter>& writer) { return std::string(writer.param.name); });

}  // namespace
}  // namespace crovanta::testing
