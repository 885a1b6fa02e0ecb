#include "about/about_glyphs.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QtMath>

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

// Adds the picture for plain screens and, for a screen of two or more device
// pixels to a unit, the picture with each pixel repeated: the files hold one
// size only, and repeating keeps their pixel art even where the toolkit's
// smooth enlargement would blur it.
void AddForEveryScreen(QIcon& icon, const QPixmap& picture, QIcon::Mode mode) {
  icon.addPixmap(picture, mode);
  const int repeat = qGuiApp != nullptr ? qFloor(qGuiApp->devicePixelRatio()) : 1;
  if (repeat < 2 || picture.isNull()) return;
  QPixmap enlarged = picture.scaled(picture.size() * repeat, Qt::IgnoreAspectRatio,
                                    Qt::FastTransformation);
  enlarged.setDevicePixelRatio(repeat);
  icon.addPixmap(enlarged, mode);
}

QIcon GlyphOf(const QPixmap& picture) {
  QIcon icon;
  AddForEveryScreen(icon, picture, QIcon::Normal);
  return icon;
}

}  // namespace

QIcon HomeGlyph() { return GlyphOf(KeyedPixmap(pictures::kHomeGlyph)); }

QIcon ContactGlyph() { return GlyphOf(KeyedPixmap(pictures::kContactGlyph)); }

QIcon DonateGlyph() {
  const QPixmap strip = KeyedPixmap(pictures::kDonateGlyphs);
  const int glyphWidth = strip.width() / 2;
  QIcon icon;
  AddForEveryScreen(icon, strip.copy(0, 0, glyphWidth, strip.height()), QIcon::Normal);
  AddForEveryScreen(icon, strip.copy(glyphWidth, 0, glyphWidth, strip.height()), QIcon::Disabled);
  return icon;
}

}  // namespace crovanta::about
