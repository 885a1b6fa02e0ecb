// Which reader LoadImageFile hands a file to.
#include "imaging/formats/image_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#endif

// The address sanitiser's allocator aborts rather than fail an allocation.
#if defined(__SANITIZE_ADDRESS__)
#define CROVANTA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CROVANTA_ASAN 1
#endif
#endif

#include "common/recording_notifier.h"
#include "common/temp_folder.h"
#include "imaging/bmp_builder.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

class LoadImageFileTest : public ::testing::Test {
 protected:
  testing::TempFolder folder;
  testing::RecordingNotifier notifier;
  WorkBitmap bitmap;
};

TEST_F(LoadImageFileTest, NoExistingFileIsFalseWithoutMessage) {
  std::filesystem::create_directory(folder.Path() / "folder.bmp");
  for (const std::string& path : {folder / "missing.bmp", folder / "folder.bmp", folder / "x.tif"}) {
    EXPECT_FALSE(LoadImageFile(path, bitmap, notifier)) << path;
  }
  EXPECT_TRUE(notifier.messages.empty());
  EXPECT_TRUE(bitmap.IsEmpty());
}

TEST_F(LoadImageFileTest, UnsupportedKindShowsTheQuotedPath) {
  for (const char* name : {"photo.jfif", "photo.tif", "noext", "photo.bmp.txt"}) {
    testing::WriteBytes(folder / name, {1, 2, 3});
    notifier.messages.clear();
    EXPECT_FALSE(LoadImageFile(folder / name, bitmap, notifier));
    EXPECT_EQ(notifier.messages,
              std::vector<std::string>{"File type not supported: \"" + folder / name + "\""});
    EXPECT_TRUE(bitmap.IsEmpty());
  }
}

TEST_F(LoadImageFileTest, BmpOfAnyCaseIsRead) {
  testing::BmpLayout layout;
  layout.width = 2;
  layout.height = 1;
  layout.pixels = {1, 2, 3, 4, 5, 6, 0, 0};
  testing::WriteBytes(folder / "A.BMP", testing::BuildBmp(layout));
  EXPECT_TRUE(LoadImageFile(folder / "A.BMP", bitmap, notifier));
  EXPECT_EQ(bitmap.Width(), 2);
  EXPECT_EQ(bitmap.ScanLine(0)[4], 4);
  EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(LoadImageFileTest, DamagedFileRaisesAndLeavesTheBitmapEmpty) {
  testing::WriteBytes(folder / "bad.bmp", {'B', 'A', 0, 0});
  EXPECT_THROW(LoadImageFile(folder / "bad.bmp", bitmap, notifier), ImageError);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_TRUE(notifier.messages.empty());
}

#if defined(__linux__) && !defined(CROVANTA_ASAN)
// Caps this process's address space a little above what it uses now, so that
// reading a file far larger than the cap fails for want of memory on any machine.
class AddressSpaceCap {
 public:
  AddressSpaceCap() {
    getrlimit(RLIMIT_AS, &saved_);
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit capped = saved_;
    capped.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t{256} << 20);
    setrlimit(RLIMIT_AS, &capped);
  }
  ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &saved_); }
  AddressSpaceCap(const AddressSpaceCap&) = delete;
  AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

 private:
  rlimit saved_{};
};

// A file larger than memory is read in pieces, never held whole: a huge
// damaged file gets its reader's own message.
TEST_F(LoadImageFileTest, FileLargerThanMemoryIsReadInPiecesAndRefusedByItsReader) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"huge.png", "PNG image is not valid: Not a PNG file"},
      {"huge.jpg", "JPEG error #" + std::to_string(JERR_NO_SOI)},
      {"huge.gif", "GIF image is not valid: Data is not in GIF format"},
  };
  for (const auto& [name, expected] : cases) {
    // Sparse: it takes no room on the disk.
    testing::WriteBytes(folder / name, {});
    std::filesystem::resize_file(folder / name, std::uintmax_t{4} << 30);
    std::string text;
    {
      AddressSpaceCap cap;
      try {
        LoadImageFile(folder / name, bitmap, notifier);
      } catch (const ImageError& error) {
        text = error.what();
      }
    }
    EXPECT_EQ(text, expected) << name;
    EXPECT_TRUE(bitmap.IsEmpty());
  }
}
#endif

}  // namespace
}  // namespace crovanta
