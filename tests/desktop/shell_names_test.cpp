#include "desktop/shell_names.h"

#include <gtest/gtest.h>

#include <QDir>

#include "common/native_paths.h"

namespace crovanta {
namespace {

using testing::NativePaths;

TEST(ShellNamesTest, TrimRemovesCodes32AndLowerFromBothEndsOnly) {
  EXPECT_EQ(TrimShellName(QStringLiteral(" \t\r\n/pics/a b.png\x01 ")), QStringLiteral("/pics/a b.png"));
  EXPECT_EQ(TrimShellName(QStringLiteral("\u00a0a.png")), QStringLiteral("\u00a0a.png"));
  EXPECT_EQ(TrimShellName(QStringLiteral(" \t ")), QString());
}

// A start folder and a picture folder that are absolute on the system at hand
// ("C:/start" on Windows, "/start" on Linux).
const QString kStart = QDir::rootPath() + "start";
const QString kPics = QDir::rootPath() + "pics";

TEST(ShellNamesTest, StartNamesKeepOrderAndRepeatsAndAreNotFiltered) {
  const QStringList arguments{"/usr/bin/crovanta", kPics + "/b.png", " " + kPics + "/a.jpg\t",
                              kPics + "/b.png", kPics + "/notes.txt", kPics, "-x"};
  const QStringList expected{kPics + "/b.png", kPics + "/a.jpg", kPics + "/b.png",
                             kPics + "/notes.txt", kPics, kStart + "/-x"};
  EXPECT_EQ(StartFileNames(arguments, kStart), NativePaths(expected));
}

TEST(ShellNamesTest, RelativeStartNamesAreJoinedToTheStartFolderAfterTrimming) {
  const QStringList arguments{"crovanta", " a.png ", "sub/c.gif", "../d.bmp", "./e.jpeg", "", "  "};
  const QStringList expected{kStart + "/a.png", kStart + "/sub/c.gif", kStart + "/../d.bmp",
                             kStart + "/./e.jpeg", "", ""};
  EXPECT_EQ(StartFileNames(arguments, kStart), NativePaths(expected));
}

TEST(ShellNamesTest, OnlyTheProgramNameGivesNoNames) {
  EXPECT_TRUE(StartFileNames({"crovanta"}, "/start").isEmpty());
  EXPECT_TRUE(StartFileNames({}, "/start").isEmpty());
}

}  // namespace
}  // namespace crovanta
