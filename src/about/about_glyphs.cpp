#include "about/about_glyphs.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>

#include "resources/pictures.h"

namespace crovanta::about {

namespace {

// The file with the pixels of its bottom-left pixel's colour made transparent.
QPixmap KeyedPixmap(const char* resource) {
  const QImage image(QString::fromLatin1(resource));
  if (image.isNull()) return {};
  QPixmap pixmap = QPixmap::fromImage(image);
  const QRgb key = image.pixel(0, image.height() - 1);
  pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(key, Qt::MaskInColor)));
  return pixmap;
}

}  // namespace

QIcon HomeGlyph() { return QIcon(KeyedPixmap(pictures::kHomeGlyph)); }

QIcon ContactGlyph() { return QIcon(KeyedPixmap(pictures::kContactGlyph)); }

QIcon DonateGlyph() {
  const QPixmap strip = KeyedPixmap(pictures::kDonateGlyphs);
  const int glyphWidth = strip.width() / 2;
  QIcon icon;
  icon.addPixmap(strip.copy(0, 0, glyphWidth, strip.height()), QIcon::Normal);
  icon.addPixmap(strip.copy(glyphWidth, 0, glyphWidth, strip.height()), QIcon::Disabled);
  return icon;
}

}  // namespace crovanta::about
