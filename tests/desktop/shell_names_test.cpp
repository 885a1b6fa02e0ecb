/*
 * Checks how start arguments become file names and how they choose between the window, the help
 * and the version. Names are trimmed, then joined to the start folder if relative, with their
 * order and repeats kept. Expected paths are written with forward slashes and passed through
 * NativePaths, so the same cases hold on Windows.
 */
#include "desktop/shell_names.h"
#include "desktop/start_up.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sstream>
#include <string>
#include <vector>

#include "common/native_paths.h"

namespace crovanta {
namespace {

using testing::NativePaths;

TEST(ShellNamesTest, TrimRemovesCodes32AndLowerFromBothEndsOnly) {
  // The blank inside "a b.png" stays. The no-break space in the next case has code 160, above 32,
  // so it is kept even at the start.
  EXPECT_EQ(TrimShellName(QStringLiteral(" \t\r\n/pics/a b.png\x01 ")), QStringLiteral("/pics/a b.png"));
  EXPECT_EQ(TrimShellName(QStringLiteral("\u00a0a.png")), QStringLiteral("\u00a0a.png"));
  EXPECT_EQ(TrimShellName(QStringLiteral(" \t ")), QString());
}

// A start folder and a picture folder that are absolute on the system at hand
// ("C:/start" on Windows, "/start" on Linux).
const QString kStart = QDir::rootPath() + "start";
const QString kPics = QDir::rootPath() + "pics";

TEST(ShellNamesTest, StartNamesKeepOrderAndRepeatsAndAreNotFiltered) {
  // The first argument is the program's own name and yields no entry. "-x" is taken as a relative
  // name, and the folder itself stays listed.
  const QStringList arguments{"/usr/bin/crovanta", kPics + "/b.png", " " + kPics + "/a.jpg\t",
                              kPics + "/b.png", kPics + "/notes.txt", kPics, "-x"};
  const QStringList expected{kPics + "/b.png", kPics + "/a.jpg", kPics + "/b.png",
                             kPics + "/notes.txt", kPics, kStart + "/-x"};
  EXPECT_EQ(StartFileNames(arguments, kStart), NativePaths(expected));
}

TEST(ShellNamesTest, RelativeStartNamesAreJoinedToTheStartFolderAfterTrimming) {
  // Joining does not collapse "../" or "./". Arguments that are blank or empty keep their place as
  // empty strings instead of turning into the start folder.
  const QStringList arguments{"crovanta", " a.png ", "sub/c.gif", "../d.bmp", "./e.jpeg", "", "  "};
  const QStringList expected{kStart + "/a.png", kStart + "/sub/c.gif", kStart + "/../d.bmp",
                             kStart + "/./e.jpeg", "", ""};
  EXPECT_EQ(StartFileNames(arguments, kStart), NativePaths(expected));
}

TEST(ShellNamesTest, TheFirstDoubleDashOnlyEndsTheOptions) {
  // The first "--" is dropped; the second is a file name like "--help" after it.
  const QStringList arguments{"crovanta", "--", "--help", "--"};
  const QStringList expected{kStart + "/--help", kStart + "/--"};
  EXPECT_EQ(StartFileNames(arguments, kStart), NativePaths(expected));
}

TEST(StartRequestTest, HelpAndVersionBeforeTheEndOfOptions) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(StartRequestOf(Args{}), StartRequest::Window);
  EXPECT_EQ(StartRequestOf(Args{"a.png", "./--help"}), StartRequest::Window);
  EXPECT_EQ(StartRequestOf(Args{"a.png", "--help"}), StartRequest::Help);
  EXPECT_EQ(StartRequestOf(Args{"-h"}), StartRequest::Help);
  // The first of the two options decides.
  EXPECT_EQ(StartRequestOf(Args{"--version", "--help"}), StartRequest::Version);
  EXPECT_EQ(StartRequestOf(Args{"--", "--help"}), StartRequest::Window);
  std::ostringstream out, err;
  EXPECT_EQ(AnswerStartRequest(StartRequest::Version, out, err), 0);
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "crovanta 1.0.0");
  // With badbit set every write to out fails, which must give status 2 and a message on err.
  out.setstate(std::ios::badbit);
  EXPECT_EQ(AnswerStartRequest(StartRequest::Help, out, err), 2);
  EXPECT_EQ(err.str().rfind("crovanta: cannot write to standard output", 0), 0u) << err.str();
}

TEST(ShellNamesTest, OnlyTheProgramNameGivesNoNames) {
  // The second case has not even a program name to skip.
  EXPECT_TRUE(StartFileNames({"crovanta"}, "/start").isEmpty());
  EXPECT_TRUE(StartFileNames({}, "/start").isEmpty());
}

}  // namespace
}  // namespace crovanta
