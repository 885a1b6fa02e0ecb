#pragma once
// What the preview's paint area shows: the grey hatch, the picture centred at
// its own size, and a caption comparing source and result sizes (or the
// no-image text). Kept apart from the window so it paints onto any device.
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

#include "imaging/work_bitmap.h"

class QPainter;

namespace crovanta::preview {

inline const QColor kHatchColour{128, 128, 128};
inline const QColor kTextColour{0, 0, 255};
inline const QColor kShrunkBox{255, 255, 0};
inline const QColor kGrownBox{0, 255, 255};
inline const QColor kUnchangedBox{255, 255, 255};
inline const QColor kNoImageBox{255, 255, 0};
inline const QString kNoImageText = QStringLiteral(" NO IMAGE SELECTED ");

struct Caption {
  QString text;
  QColor box;
};

// Any shrinking side makes the caption yellow, even when the other side grows.
Caption ChooseCaption(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t width,
                      std::int32_t height);

// Where a picture centred in area starts; a picture larger than the area starts
// at its edge and is cut off on the far side, never scaled.
QPoint CentredOrigin(QSize area, QSize picture);

// Paints the whole preview into clip of an area of the given size. bitmap may
// be null or empty (no picture). The painter's font and pen are the texts'.
void PaintPreview(QPainter& painter, const QRect& clip, QSize area, const WorkBitmap* bitmap,
                  std::int32_t sourceWidth, std::int32_t sourceHeight);

}  // namespace crovanta::preview
