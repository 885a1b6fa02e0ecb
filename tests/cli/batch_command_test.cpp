// crovanta-batch end to end, in-process: files in a temporary folder, the
// lines on standard error and the exit status.
#include "cli/batch_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/temp_folder.h"
#include "imaging/formats/bmp_file.h"

namespace crovanta {
namespace {

namespace fs = std::filesystem;

class BatchCommandTest : public ::testing::Test {
 protected:
  int Run(const std::vector<std::string>& arguments, bool terminal = false) {
    out.str("");
    err.str("");
    return RunBatchCommand(arguments, out, err, terminal);
  }

  // An 800 x 600 BMP whose pixel (x, y) holds blue x % 256, green y % 256, red 7.
  std::string Photo(const std::string& name) {
    WorkBitmap picture;
    picture.Reset(800, 600, PixelFormat::Bgr24, InitialPixels::White);
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) {
        std::uint8_t* p = picture.ScanLine(y) + x * 3;
        p[0] = std::uint8_t(x);
        p[1] = std::uint8_t(y);
        p[2] = 7;
      }
    }
    SaveBitmapFile(picture, folder / name);
    return folder / name;
  }

  testing::TempFolder folder;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(BatchCommandTest, CutsAndFitsThePhotoIntoNewFiles) {
  const std::string photo = Photo("photo.bmp");
  EXPECT_EQ(Run({"--left", "30", "--right", "40", "--top", "10", "--bottom", "20", "--width",
                 "320", photo}),
            0);
  EXPECT_EQ(err.str(), "");
  WorkBitmap result;
  ReadBmpFile(folder / "new files/photo.bmp", result);
  EXPECT_EQ(result.Width(), 320);
  EXPECT_EQ(result.Height(), 250);  // 320 / (730 / 570) = 249.86
  // The top-left pixel is the source's pixel at column 30, row 10.
  EXPECT_EQ(result.ScanLine(0)[0], 30);
  EXPECT_EQ(result.ScanLine(0)[1], 10);
  EXPECT_EQ(result.ScanLine(0)[2], 7);
}

TEST_F(BatchCommandTest, EveryFileNotWrittenIsNamedAndMakesTheStatusOne) {
  const std::string photo = Photo("photo.bmp");
  testing::WriteBytes(folder / "scan.tif", {1});
  EXPECT_EQ(Run({folder / "scan.tif", folder / "gone.bmp", "--top", "600", photo}), 1);
  EXPECT_EQ(err.str(),
            folder / "scan.tif" + ": File type not supported: \"" + folder / "scan.tif" + "\"\n" +
                folder / "gone.bmp" + ": not an existing file; skipped\n" + photo +
                ": The edge cutting values are greater than the size of the image. Cannot "
                "continue...\n");
}

TEST_F(BatchCommandTest, DamagedFileStopsTheRunWithItsError) {
  const std::string before = Photo("before.bmp");
  testing::WriteBytes(folder / "bad.bmp", {'B', 'M', 1});
  const std::string after = Photo("after.bmp");
  EXPECT_EQ(Run({before, folder / "bad.bmp", after}), 1);
  EXPECT_EQ(err.str(), folder / "bad.bmp" + ": Bitmap image is not valid\n");
  EXPECT_TRUE(fs::exists(folder.Path() / "new files/before.bmp"));
  EXPECT_FALSE(fs::exists(folder.Path() / "new files/after.bmp"));
}

TEST_F(BatchCommandTest, OutDirIsCreatedOneLevelDeep) {
  const std::string photo = Photo("photo.bmp");
  EXPECT_EQ(Run({"--out-dir", folder / "results", "--format", "bmp", photo}), 0);
  EXPECT_TRUE(fs::exists(folder.Path() / "results/photo.bmp"));
  EXPECT_FALSE(fs::exists(folder.Path() / "new files"));

  EXPECT_EQ(Run({"--out-dir", folder / "missing/results", photo}), 1);
  EXPECT_NE(err.str().find("Cannot create file"), std::string::npos) << err.str();
}

TEST_F(BatchCommandTest, ProgressLineOnlyOnATerminal) {
  const std::string photo = Photo("photo.bmp");
  Run({photo}, /*terminal=*/true);
  EXPECT_EQ(err.str(), "[1/1] " + photo + "\r\x1b[K");
  Run({photo}, /*terminal=*/false);
  EXPECT_EQ(err.str(), "");
}

TEST_F(BatchCommandTest, UsageErrorsHelpAndVersion) {
  EXPECT_EQ(Run({"--top", "x", "a.bmp"}), 2);
  EXPECT_NE(err.str().find("crovanta-batch: --top needs"), std::string::npos);
  EXPECT_NE(err.str().find("--help"), std::string::npos);
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(out.str().rfind("Usage: crovanta-batch", 0), 0u);
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(out.str(), "crovanta-batch version 1.0 (build 010000)\n");
}

}  // namespace
}  // namespace crovanta
