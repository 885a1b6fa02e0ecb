// The table of file kinds holds together: every kind can be read and named, and
// every result format has exactly one kind that writes it under its own name.
#include "imaging/formats/file_kinds.h"

#include <gtest/gtest.h>

namespace crovanta {
namespace {

TEST(FileKinds, EveryKindIsReadAndRecognisedByItsOwnNames) {
  for (const FileKindEntry& kind : FileKinds()) {
    ASSERT_FALSE(kind.extensions.empty()) << kind.filterText;
    EXPECT_NE(kind.read, nullptr) << kind.filterText;
    for (const std::string_view extension : kind.extensions) {
      EXPECT_EQ(extension.front(), '.') << extension;
      EXPECT_EQ(FileKindFor(extension), &kind) << extension;
    }
  }
}

TEST(FileKinds, EveryResultFormatHasOneWriterFoundByItsName) {
  for (const ResultFormat format : {ResultFormat::Bmp, ResultFormat::Png, ResultFormat::Jpeg}) {
    int owners = 0;
    for (const FileKindEntry& kind : FileKinds()) owners += kind.ownFormat == format ? 1 : 0;
    EXPECT_EQ(owners, 1);
    const FileKindEntry& entry = EntryOfFormat(format);
    EXPECT_NE(entry.writeRows, nullptr);
    EXPECT_EQ(ResultFormatNamed(entry.formatName), format);
  }
  EXPECT_EQ(ResultFormatNamed(""), std::nullopt);
  EXPECT_EQ(ResultFormatNamed("gif"), std::nullopt);
}

}  // namespace
}  // namespace crovanta
