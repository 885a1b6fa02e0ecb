#pragma once
// What the preview's paint area shows: the grey hatch, the picture centred at
// its own size, and a caption comparing source and result sizes (or the
// no-image text). Kept apart from the window so it paints onto any device.
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>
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
// at its edge, never scaled.
QPoint CentredOrigin(QSize area, QSize picture);

// The room a picture of the given pixels takes on a screen with pixelRatio
// device pixels to a unit, where each of its pixels is one device pixel.
QSize RoomFor(QSize pixels, qreal pixelRatio);

// The paint area as the window shows it: its whole size, the part of it that
// is scrolled into view, and the screen's device pixels per unit.
struct PaintArea {
  QSize size;
  QRect visible;
  qreal pixelRatio = 1;
};

// Paints the whole preview into clip of the area. bitmap may be null or empty
// (no picture). The painter's font and pen are the texts'. The caption keeps
// to the visible part's corner, so scrolling never hides it.
void PaintPreview(QPainter& painter, const QRect& clip, const PaintArea& area,
                  const WorkBitmap* bitmap, std::int32_t sourceWidth, std::int32_t sourceHeight);

}  // namespace crovanta::preview
