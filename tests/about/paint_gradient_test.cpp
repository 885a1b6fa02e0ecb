// The cosine gradient: 24 bits a pixel, exact at the places worked out by hand.
#include "about/paint_gradient.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QLabel>

#include "common/test_application.h"

namespace crovanta {
namespace {

struct GradientPixel {
  QPoint at;
  QColor colour;
};

// Peak (241, 240, 239), base (172, 167, 162) over 200 x 100.
const GradientPixel kExamplePixels[] = {
    {{0, 0}, {241, 240, 239}},    {{199, 0}, {173, 168, 163}}, {{0, 99}, {173, 168, 163}},
    {{199, 99}, {172, 167, 162}}, {{50, 25}, {231, 229, 228}},
};

void ExpectExamplePixels(const QImage& image) {
  for (const GradientPixel& pixel : kExamplePixels)
    EXPECT_EQ(image.pixelColor(pixel.at), pixel.colour)
        << pixel.at.x() << ", " << pixel.at.y();
}

TEST(PaintGradientTest, HoldsTheExamplePixels) {
  const QImage image = GradientImage(0xEFF0F1, 0xA2A7AC, QSize(200, 100));
  EXPECT_EQ(image.format(), QImage::Format_BGR888);
  EXPECT_EQ(image.size(), QSize(200, 100));
  ExpectExamplePixels(image);
}

// Colours are 0x00BBGGRR: swapping the bytes must show.
TEST(PaintGradientTest, ReadsRedFromTheLowestByte) {
  const QImage image = GradientImage(0x0000FF, 0xFF0000, QSize(4, 4));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(3, 3).blue(), 255 - image.pixelColor(3, 3).red());
}

TEST(PaintGradientTest, GivesTheImageControlThePictureAtItsSize) {
  testing::TestApplication();
  QLabel image;
  image.resize(200, 100);
  PaintGradient(0xEFF0F1, 0xA2A7AC, &image);
  ExpectExamplePixels(image.pixmap().toImage());
}

}  // namespace
}  // namespace crovanta
