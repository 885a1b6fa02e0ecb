/*
 * Paints the window's button pictures in code, in logical units that stay the same at each pixel
 * ratio. A glyph function hands its painting to WithDisabledLook, which runs it through Draw once
 * per ratio and derives the disabled picture from the result; CloseAdvertisement calls Draw
 * itself, with a smaller side. The ratios are read when a glyph is made, so an existing icon gains
 * no picture for a denser screen attached later. Pixmaps need the application object to exist
 * first.
 */
#include "main/main_glyphs.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QList>
#include <QtMath>
#include <functional>

namespace main_glyphs {
namespace {

constexpr int kSide = 16;

using Painting = std::function<void(QPainter&)>;

// The pixel ratios a glyph is drawn for: plain screens, and the densest screen
// attached, whose device pixels get a picture of their own instead of an
// enlarged (blurred or uneven) one.
QList<qreal> PixelRatios() {
  const qreal densest = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
  if (densest > 1) return {1.0, densest};
  return {1.0};
}

QImage Draw(int side, qreal ratio, const Painting& paint) {
  // Rounded up so that a fractional size loses no edge: side 10 at ratio 1.25 is 12.5, which gives
  // 13 device pixels.
  const int deviceSide = qCeil(side * ratio);
  QImage image(deviceSide, deviceSide, QImage::Format_ARGB32_Premultiplied);
  // Must come before the painter is opened, which then scales logical units to device pixels by
  // itself.
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  paint(painter);
  return image;
}

// Grey, lighter and fainter, as a disabled button shows its picture.
QImage DisabledLook(QImage image) {
  // Without premultiplied alpha the grey can be written independently of the opacity, which the
  // loop lowers as well.
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Black becomes 128 and white 255, so the picture keeps only the lighter half of the range;
      // full opacity 255 drops to 153, and clear pixels stay clear.
      const int grey = 128 + qGray(row[x]) / 2;
      row[x] = qRgba(grey, grey, grey, qAlpha(row[x]) * 3 / 5);
    }
  }
  return image;
}

QIcon WithDisabledLook(const Painting& paint) {
  QIcon icon;
  for (const qreal ratio : PixelRatios()) {
    const QImage normal = Draw(kSide, ratio, paint);
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(DisabledLook(normal)), QIcon::Disabled);
  }
  return icon;
}

// A small landscape photo: sky, sun and a green hill in a dark frame.
void Photo(QPainter& painter, const QRectF& frame) {
  painter.setPen(QPen(QColor(60, 70, 90), 1));
  painter.setBrush(QColor(150, 200, 245));
  painter.drawRect(frame);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(250, 210, 60));
  painter.drawEllipse(QPointF(frame.left() + 3.5, frame.top() + 3.5), 1.6, 1.6);
  // The half unit keeps the hill inside the frame's line. A quadratic curve rises only halfway to
  // its control point: for a frame from 1.5 to 11.5 the top lies at 7.25.
  QPainterPath hill(QPointF(frame.left() + 0.5, frame.bottom() - 0.5));
  hill.quadTo(QPointF(frame.center().x(), frame.top() + 2), QPointF(frame.right() - 0.5, frame.bottom() - 0.5));
  painter.setBrush(QColor(70, 160, 70));
  painter.drawPath(hill);
}

void Badge(QPainter& painter, const QColor& colour, const QPointF& centre) {
  painter.setPen(QPen(Qt::white, 1));
  painter.setBrush(colour);
  painter.drawEllipse(centre, 4.2, 4.2);
}

// Each arm reaches `half` along both axes, and the round cap adds half the pen's width.
void Cross(QPainter& painter, const QPointF& centre, double half, const QColor& colour, double width) {
  painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(centre + QPointF(-half, -half), centre + QPointF(half, half));
  painter.drawLine(centre + QPointF(-half, half), centre + QPointF(half, -half));
}

}  // namespace

QIcon AddImages() {
  return WithDisabledLook([](QPainter& painter) {
    // Order matters: the badge covers the photo's corner, and the white plus goes on top.
    Photo(painter, QRectF(0.5, 1.5, 12, 10));
    Badge(painter, QColor(40, 150, 60), QPointF(11.5, 11.5));
    painter.setPen(QPen(Qt::white, 1.6));
    painter.drawLine(QPointF(11.5, 9), QPointF(11.5, 14));
    painter.drawLine(QPointF(9, 11.5), QPointF(14, 11.5));
  });
}

QIcon RemoveImages() {
  return WithDisabledLook([](QPainter& painter) {
    Photo(painter, QRectF(0.5, 1.5, 12, 10));
    Badge(painter, QColor(200, 40, 40), QPointF(11.5, 11.5));
    Cross(painter, QPointF(11.5, 11.5), 1.8, Qt::white, 1.5);
  });
}

QIcon Preview() {
  return WithDisabledLook([](QPainter& painter) {
    // The handle comes first, so the translucent lens and its rim cover the handle's inner end.
    painter.setPen(QPen(QColor(120, 80, 40), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    painter.setPen(QPen(QColor(60, 70, 90), 1.5));
    painter.setBrush(QColor(200, 230, 255, 200));
    painter.drawEllipse(QPointF(6.5, 6.5), 5, 5);
  });
}

QIcon About() {
  return WithDisabledLook([](QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 100, 200));
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(8, 4.5), 1.4, 1.4);
    painter.drawRoundedRect(QRectF(6.8, 6.8, 2.4, 6.5), 0.8, 0.8);
  });
}

QIcon Execute() {
  return WithDisabledLook([](QPainter& painter) {
    QPainterPath arrow;
    arrow.moveTo(3, 1.5);
    arrow.lineTo(14.5, 8);
    arrow.lineTo(3, 14.5);
    // Filling would close the triangle anyway, but the outline needs this for its third side.
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(20, 100, 30), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(60, 180, 70));
    painter.drawPath(arrow);
  });
}

QIcon CloseAdvertisement() {
  QIcon icon;
  for (const qreal ratio : PixelRatios()) {
    // Centre 5, reach 3.2 and cap 0.8 span 1 to 9, inside the side of 10. With no disabled picture
    // added, Qt derives one if it is needed.
    icon.addPixmap(QPixmap::fromImage(Draw(10, ratio, [](QPainter& painter) {
      Cross(painter, QPointF(5, 5), 3.2, QColor(70, 70, 90), 1.6);
    })));
  }
  return icon;
}

}  // namespace main_glyphs
