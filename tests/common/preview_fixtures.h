#pragma once
// What the preview tests share: solid pictures and a look at the rendered window.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "imaging/work_bitmap.h"

namespace crovanta::testing {

inline WorkBitmap SolidPicture(int width, int height, QColor colour) {
  WorkBitmap picture;
  picture.Reset(width, height, PixelFormat::Device32, InitialPixels::Undefined);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* pixel = picture.ScanLine(y);
    for (int x = 0; x < width; ++x, pixel += 4) {
      pixel[0] = std::uint8_t(colour.blue());
      pixel[1] = std::uint8_t(colour.green());
      pixel[2] = std::uint8_t(colour.red());
      pixel[3] = 0;
    }
  }
  return picture;
}

// The window as the user sees it, without its frame.
inline QImage Render(QWidget& window) {
  return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QColor ColourAt(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

// The smallest rectangle holding every pixel for which wanted is true; empty when none is.
inline QRect BoundsOf(const QImage& image, const std::function<bool(QColor)>& wanted) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (wanted(ColourAt(image, x, y))) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

inline QRect BoundsOf(const QImage& image, QColor colour) {
  return BoundsOf(image, [colour](QColor pixel) { return pixel == colour; });
}

}  // namespace crovanta::testing
