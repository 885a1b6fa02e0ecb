#include "desktop/shell_names.h"

#include <gtest/gtest.h>

namespace crovanta {
namespace {

TEST(ShellNamesTest, TrimRemovesCodes32AndLowerFromBothEndsOnly) {
  EXPECT_EQ(TrimShellName(QStringLiteral(" \t\r\n/pics/a b.png\x01 ")), QStringLiteral("/pics/a b.png"));
  EXPECT_EQ(TrimShellName(QStringLiteral("\u00a0a.png")), QStringLiteral("\u00a0a.png"));
  EXPECT_EQ(TrimShellName(QStringLiteral(" \t ")), QString());
}

TEST(ShellNamesTest, StartNamesKeepOrderAndRepeatsAndAreNotFiltered) {
  const QStringList arguments{"/usr/bin/crovanta", "/pics/b.png", " /pics/a.jpg\t", "/pics/b.png",
                              "/pics/notes.txt", "/pics", "-x"};
  const QStringList expected{"/pics/b.png", "/pics/a.jpg", "/pics/b.png", "/pics/notes.txt", "/pics",
                             "/start/-x"};
  EXPECT_EQ(StartFileNames(arguments, "/start"), expected);
}

TEST(ShellNamesTest, RelativeStartNamesAreJoinedToTheStartFolderAfterTrimming) {
  const QStringList arguments{"crovanta", " a.png ", "sub/c.gif", "../d.bmp", "./e.jpeg", "", "  "};
  const QStringList expected{"/start/a.png", "/start/sub/c.gif", "/start/../d.bmp", "/start/./e.jpeg",
                             "", ""};
  EXPECT_EQ(StartFileNames(arguments, "/start"), expected);
}

TEST(ShellNamesTest, OnlyTheProgramNameGivesNoNames) {
  EXPECT_TRUE(StartFileNames({"crovanta"}, "/start").isEmpty());
  EXPECT_TRUE(StartFileNames({}, "/start").isEmpty());
}

}  // namespace
}  // namespace crovanta
