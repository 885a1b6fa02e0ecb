// On a screen scaled to 200 %: the preview shows each of the result's pixels
// as one of the screen's, and the pictures the program draws for its buttons
// and rows come in the screen's own pixels, not enlarged. A program of its
// own, since the screen's scale is fixed when the application is made.
#include <gtest/gtest.h>

#include <QIcon>
#include <QScrollArea>
#include <QScrollBar>
#include <utility>

#include "about/about_glyphs.h"
#include "common/preview_fixtures.h"
#include "common/test_application.h"
#include "main/main_glyphs.h"
#include "main/product_list.h"
#include "preview/prev_form.h"

namespace crovanta::testing {
namespace {

QApplication& ScaledApplication() {
  qputenv("QT_SCALE_FACTOR", "2");
  return TestApplication();
}

const QColor kDark{200, 0, 0};
const QColor kLight{0, 160, 0};

QColor CheckerAt(int x, int y) { return (x + y) % 2 == 0 ? kDark : kLight; }

WorkBitmap Checker(int width, int height) {
  WorkBitmap picture = SolidPicture(width, height, kDark);
  const WorkBitmap light = SolidPicture(1, 1, kLight);
  for (int y = 0; y < height; ++y) {
    for (int x = (y + 1) % 2; x < width; x += 2) picture.Draw(x, y, light);
  }
  return picture;
}

class ScaledPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrevForm = new TPrevForm(&owner_);
    PrevForm->show();
    QApplication::processEvents();
    ASSERT_EQ(PrevForm->devicePixelRatioF(), 2.0);
  }
  void TearDown() override { delete PrevForm; }

  void Show(WorkBitmap picture) {
    PrevForm->OrigWid = picture.Width();
    PrevForm->OrigHei = picture.Height();
    *PrevForm->Bmp = std::move(picture);
    PrevForm->WMPreviewRefresh();
  }
  bool Scrolls() {
    return PrevForm->PrevScroll->horizontalScrollBar()->isVisible() ||
           PrevForm->PrevScroll->verticalScrollBar()->isVisible();
  }

  QApplication& app_ = ScaledApplication();
  QWidget owner_;
};

TEST_F(ScaledPreviewTest, EachPixelIsOneScreenPixelCentredInTheWindow) {
  Show(Checker(64, 48));
  // The grab holds the window's device pixels: 640 x 480 for its 320 x 240.
  const QImage image = PrevForm->PrevPaint->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), QSize(640, 480));
  const QRect shown =
      BoundsOf(image, [](QColor pixel) { return pixel == kDark || pixel == kLight; });
  ASSERT_EQ(shown, QRect(288, 216, 64, 48));
  int wrong = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      // The caption lies over the picture's corner only when it reaches it.
      if (ColourAt(image, shown.left() + x, shown.top() + y) != CheckerAt(x, y)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(Scrolls());
}

TEST_F(ScaledPreviewTest, PictureScrollsOnlyWhenItsScreenPixelsDoNotFit) {
  Show(SolidPicture(600, 440, kDark));  // 300 x 220 units in a 320 x 240 window
  EXPECT_FALSE(Scrolls());
  Show(SolidPicture(700, 440, kDark));
  EXPECT_TRUE(PrevForm->PrevScroll->horizontalScrollBar()->isVisible());
}

TEST(ScaledGlyphsTest, ButtonAndRowPicturesComeInTheScreensPixels) {
  ScaledApplication();
  const std::pair<const char*, QIcon> icons[] = {
      {"add", main_glyphs::AddImages()},     {"remove", main_glyphs::RemoveImages()},
      {"preview", main_glyphs::Preview()},   {"about", main_glyphs::About()},
      {"execute", main_glyphs::Execute()},   {"home", about::HomeGlyph()},
      {"contact", about::ContactGlyph()},    {"donate", about::DonateGlyph()},
      {"row", QIcon(ProductImage(Products()[0]))}};
  for (const auto& [name, icon] : icons) {
    SCOPED_TRACE(name);
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
      EXPECT_EQ(icon.pixmap(QSize(16, 16), 2.0, mode).devicePixelRatio(), 2.0);
    }
  }
  const QPixmap cross = main_glyphs::CloseAdvertisement().pixmap(QSize(10, 10), 2.0);
  EXPECT_EQ(cross.devicePixelRatio(), 2.0);
}

TEST(ScaledGlyphsTest, DrawnGlyphsHaveDetailOfTheirOwnNotAnEnlargedPicture) {
  ScaledApplication();
  const QIcon icon = main_glyphs::Preview();
  const QImage sharp = icon.pixmap(QSize(16, 16), 2.0).toImage();
  ASSERT_EQ(sharp.size(), QSize(32, 32));
  const QImage enlarged =
      icon.pixmap(QSize(16, 16), 1.0).toImage().scaled(32, 32, Qt::IgnoreAspectRatio,
                                                         Qt::FastTransformation);
  EXPECT_NE(sharp.convertToFormat(QImage::Format_ARGB32),
            enlarged.convertToFormat(QImage::Format_ARGB32));
}

}  // namespace
}  // namespace crovanta::testing
