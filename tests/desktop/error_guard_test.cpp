#include "desktop/error_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "common/desktop_stand_in.h"
#include "common/test_application.h"

namespace crovanta {
namespace {

struct FullStopCase {
  const char16_t* text;
  const char16_t* shown;
};

class ErrorBoxTextTest : public ::testing::TestWithParam<FullStopCase> {};

// Only the last character's code counts, not whether it ends a sentence: a blank (32) gets no full
// stop, while a slash (47) does. An empty text stays empty.
TEST_P(ErrorBoxTextTest, AddsAFullStopUnlessTheLastCodeIs46OrLower) {
  const FullStopCase& c = GetParam();
  EXPECT_EQ(ErrorBoxText(QString::fromUtf16(c.text)), QString::fromUtf16(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ErrorBoxTextTest,
    ::testing::Values(FullStopCase{u"Bitmap image is not valid", u"Bitmap image is not valid."},
                      FullStopCase{u"JPEG error #42", u"JPEG error #42."},
                      FullStopCase{u"Already ended.", u"Already ended."},
                      FullStopCase{u"Cannot continue...", u"Cannot continue..."},
                      FullStopCase{u"Ends in a dash -", u"Ends in a dash -"},   // 45
                      FullStopCase{u"Ends in a slash /", u"Ends in a slash /."},  // 47
                      FullStopCase{u"Trailing blank ", u"Trailing blank "},
                      FullStopCase{u"Cannot create \"C:\\x\\new files\\\u00e9\"",
                                   u"Cannot create \"C:\\x\\new files\\\u00e9\""},  // quote, 34
                      FullStopCase{u"Umlaut \u00fc", u"Umlaut \u00fc."},
                      FullStopCase{u"", u""}));

TEST(RunGuardedTest, ShowsWhatTheWorkThrowsAndLetsNothingEscape) {
  testing::TestApplication();
  testing::DesktopStandIn desktop;
  bool rest = false;
  RunGuarded(nullptr, [] { throw std::runtime_error("Bitmap image is not valid"); });
  // An int carries no what() text, so the box falls back to "Unknown error."
  RunGuarded(nullptr, [] { throw 7; });
  RunGuarded(nullptr, [&] { rest = true; });
  EXPECT_TRUE(rest);
  EXPECT_EQ(desktop.errors, QStringList({"Bitmap image is not valid.", "Unknown error."}));
  EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST(RunGuardedTest, AFailingErrorBoxDoesNotEscapeEither) {
  testing::TestApplication();
  testing::DesktopStandIn desktop;
  desktop.onBox = [] { throw std::bad_alloc(); };
  EXPECT_NO_THROW(RunGuarded(nullptr, [] { throw std::runtime_error("first"); }));
  EXPECT_EQ(desktop.errors, QStringList({"first."}));
}

}  // namespace
}  // namespace crovanta
