#include "preview/preview_painting.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace crovanta::preview {
namespace {

QString SizeText(std::int32_t width, std::int32_t height) {
  return QStringLiteral("%1x%2").arg(width).arg(height);
}

// The bitmap's rows as a QImage for painting; shares the pixels when the rows
// run downwards in memory, copies them otherwise.
QImage ImageOf(const WorkBitmap& bitmap) {
  const QImage::Format format =
      bitmap.Format() == PixelFormat::Device32 ? QImage::Format_RGB32 : QImage::Format_BGR888;
  const ConstPixelView view = bitmap.View();
  if (view.stride > 0) {
    return QImage(view.firstRow, view.width, view.height, qsizetype(view.stride), format);
  }
  QImage copy(view.width, view.height, format);
  const auto rowBytes = std::size_t(view.width) * std::size_t(bitmap.BytesPerPixel());
  for (int y = 0; y < view.height; ++y) std::memcpy(copy.scanLine(y), view.Row(y), rowBytes);
  return copy;
}

// The text's cell filled with the box colour, then the letters in the pen's colour.
void DrawTextOnBox(QPainter& painter, QPoint topLeft, const QString& text, const QColor& box) {
  const QFontMetrics metrics = painter.fontMetrics();
  painter.fillRect(QRect(topLeft, QSize(metrics.horizontalAdvance(text), metrics.height())), box);
  painter.drawText(topLeft.x(), topLeft.y() + metrics.ascent(), text);
}

// The window colour shows between the hatch's lines: only they are drawn.
void PaintHatch(QPainter& painter, const QRect& clip, qreal pixelRatio) {
  painter.setBackgroundMode(Qt::TransparentMode);
  if (pixelRatio == 1) {
    painter.fillRect(clip, QBrush(kHatchColour, Qt::BDiagPattern));
    return;
  }
  // On a scaled screen the toolkit would enlarge the 8-pixel pattern, giving
  // lines of uneven width; lines drawn in device pixels stay even and sharp.
  const int period = std::max(2, qRound(8 * pixelRatio));
  const int thickness = std::max(1, qRound(pixelRatio));
  QImage tile(period, period, QImage::Format_ARGB32_Premultiplied);
  tile.fill(Qt::transparent);
  for (int y = 0; y < period; ++y) {
    for (int t = 0; t < thickness; ++t) tile.setPixelColor((period - 1 - y + t) % period, y, kHatchColour);
  }
  painter.save();
  painter.scale(1 / pixelRatio, 1 / pixelRatio);
  const QRectF deviceClip(QPointF(clip.topLeft()) * pixelRatio, QSizeF(clip.size()) * pixelRatio);
  painter.fillRect(deviceClip, QBrush(tile));
  painter.restore();
}

void PaintPicture(QPainter& painter, const PaintArea& area, const WorkBitmap& bitmap,
                  std::int32_t sourceWidth, std::int32_t sourceHeight) {
  // Centred in device pixels, so each of the picture's pixels is one of the screen's.
  const QSize pixels(bitmap.Width(), bitmap.Height());
  const QSize deviceArea(int(area.size.width() * area.pixelRatio),
                         int(area.size.height() * area.pixelRatio));
  QImage image = ImageOf(bitmap);
  image.setDevicePixelRatio(area.pixelRatio);
  painter.drawImage(QPointF(CentredOrigin(deviceArea, pixels)) / area.pixelRatio, image);
  const Caption caption = ChooseCaption(sourceWidth, sourceHeight, pixels.width(), pixels.height());
  DrawTextOnBox(painter, area.visible.topLeft() + QPoint(5, 5), caption.text, caption.box);
}

void PaintNoImage(QPainter& painter, QSize area) {
  const QFontMetrics metrics = painter.fontMetrics();
  const int x = (area.width() - metrics.horizontalAdvance(kNoImageText)) / 2;
  const int y = (area.height() - metrics.height()) / 2;  // the height of "X": one line
  DrawTextOnBox(painter, QPoint(x, y), kNoImageText, kNoImageBox);
}

}  // namespace

Caption ChooseCaption(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t width,
                      std::int32_t height) {
  const QString source = SizeText(sourceWidth, sourceHeight);
  const QString change = QStringLiteral(" %1 to %2 ").arg(source, SizeText(width, height));
  if (width < sourceWidth || height < sourceHeight) return {change, kShrunkBox};
  if (width > sourceWidth || height > sourceHeight) return {change, kGrownBox};
  return {QStringLiteral(" %1 (not modified) ").arg(source), kUnchangedBox};
}

QPoint CentredOrigin(QSize area, QSize picture) {
  return QPoint(std::max(0, (area.width() - picture.width()) / 2),
                std::max(0, (area.height() - picture.height()) / 2));
}

QSize RoomFor(QSize pixels, qreal pixelRatio) {
  return QSize(int(std::ceil(pixels.width() / pixelRatio)),
               int(std::ceil(pixels.height() / pixelRatio)));
}

void PaintPreview(QPainter& painter, const QRect& clip, const PaintArea& area,
                  const WorkBitmap* bitmap, std::int32_t sourceWidth, std::int32_t sourceHeight) {
  PaintHatch(painter, clip, area.pixelRatio);
  if (bitmap != nullptr && !bitmap->IsEmpty()) {
    PaintPicture(painter, area, *bitmap, sourceWidth, sourceHeight);
  } else {
    PaintNoImage(painter, area.size);
  }
}

}  // namespace crovanta::preview
