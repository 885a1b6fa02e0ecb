#include "preview/preview_painting.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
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

void PaintHatch(QPainter& painter, const QRect& clip) {
  // Only the lines are drawn: the window colour shows between them.
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.fillRect(clip, QBrush(kHatchColour, Qt::BDiagPattern));
}

void PaintPicture(QPainter& painter, QSize area, const WorkBitmap& bitmap,
                  std::int32_t sourceWidth, std::int32_t sourceHeight) {
  const QSize size(bitmap.Width(), bitmap.Height());
  painter.drawImage(CentredOrigin(area, size), ImageOf(bitmap));
  const Caption caption = ChooseCaption(sourceWidth, sourceHeight, size.width(), size.height());
  DrawTextOnBox(painter, QPoint(5, 5), caption.text, caption.box);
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

void PaintPreview(QPainter& painter, const QRect& clip, QSize area, const WorkBitmap* bitmap,
                  std::int32_t sourceWidth, std::int32_t sourceHeight) {
  PaintHatch(painter, clip);
  if (bitmap != nullptr && !bitmap->IsEmpty()) {
    PaintPicture(painter, area, *bitmap, sourceWidth, sourceHeight);
  } else {
    PaintNoImage(painter, area);
  }
}

}  // namespace crovanta::preview
