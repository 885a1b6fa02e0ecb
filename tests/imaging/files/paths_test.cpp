// The kind of a file from its path.
#include "imaging/files/paths.h"

#include <gtest/gtest.h>

#include <vector>

namespace crovanta {
namespace {

struct KindCase {
  const char* path;
  const char* kind;
};

class FileKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(FileKindTest, LowerCasesOnlyAToZ) { EXPECT_EQ(FileKind(GetParam().path), GetParam().kind); }

std::vector<KindCase> KindCases() {
  return {
      {"photo.jpeg", ".jpeg"}, {"photo.JPEG", ".jpeg"}, {"/pics/A.BMP", ".bmp"},
      {"/pics/a.b.PnG", ".png"}, {"/pics/noext", ""}, {"/pi.cs/noext", ""},
      {"/pics/trailing.", "."}, {"/pics/.hidden", ".hidden"}, {"photo.JPÉG", ".jpÉg"},
      {"", ""},
#ifdef _WIN32
      {"C:\\pi.cs\\noext", ""}, {"C:x.GIF", ".gif"}, {"C:/pics.x/noext", ""},
#else
      // A backslash is an ordinary character of a Linux file name.
      {"/pics/a.b\\c", ".b\\c"}, {"/pics/C:x.GIF", ".gif"},
#endif
  };
}

INSTANTIATE_TEST_SUITE_P(Paths, FileKindTest, ::testing::ValuesIn(KindCases()));

}  // namespace
}  // namespace crovanta
