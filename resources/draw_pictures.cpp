// Draws the program's pictures into the folder named on the command line:
//   product-icon.png   128 x 128 with alpha: a photo with crop marks at its corners
//   product-icon.ico   the same drawn at 16 to 256 pixels: the Windows program's icon
//   maker-logo.png      48 x 30 with alpha: the maker's badge
//   home-glyph.bmp      16 x 16, 24 bits: a house
//   contact-glyph.bmp   16 x 16, 24 bits: a letter
//   donate-glyphs.bmp   74 x 16, 24 bits: a heart and a coin, then the same greyed
// The glyphs are pixel art on magenta; the bottom-left pixel's colour marks the
// transparent pixels, as the buttons read them. Run it again after a change and
// commit the pictures it writes. It draws no text, so it needs no display.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

const QColor kTransparentKey(255, 0, 255);

// The photo: sky, sun and two hills inside a white mount.
void DrawPhoto(QPainter& painter, const QRectF& card) {
  painter.setPen(Qt::NoPen);
  // A soft shadow below and to the right, in three steps.
  for (int step = 3; step >= 1; --step) {
    painter.setBrush(QColor(0, 0, 0, 28));
    painter.drawRoundedRect(card.translated(step * 1.2, step * 1.6), 9, 9);
  }
  painter.setBrush(QColor(252, 252, 248));
  painter.drawRoundedRect(card, 8, 8);

  const QRectF picture = card.adjusted(7, 7, -7, -7);
  painter.save();
  QPainterPath clip;
  clip.addRoundedRect(picture, 3, 3);
  painter.setClipPath(clip);
  QLinearGradient sky(picture.topLeft(), picture.bottomLeft());
  sky.setColorAt(0, QColor(58, 128, 214));
  sky.setColorAt(1, QColor(160, 210, 246));
  painter.fillRect(picture, sky);

  painter.setBrush(QColor(255, 206, 58));
  painter.drawEllipse(QPointF(picture.right() - 22, picture.top() + 20), 11, 11);

  QPainterPath farHill;
  farHill.moveTo(picture.left(), picture.bottom() - 22);
  farHill.cubicTo(picture.left() + 28, picture.bottom() - 52, picture.left() + 52,
                  picture.bottom() - 44, picture.right(), picture.bottom() - 30);
  farHill.lineTo(picture.bottomRight());
  farHill.lineTo(picture.bottomLeft());
  painter.setBrush(QColor(74, 160, 82));
  painter.drawPath(farHill);

  QPainterPath nearHill;
  nearHill.moveTo(picture.left(), picture.bottom() - 8);
  nearHill.cubicTo(picture.left() + 40, picture.bottom() - 30, picture.right() - 30,
                   picture.bottom() - 4, picture.right(), picture.bottom() - 20);
  nearHill.lineTo(picture.bottomRight());
  nearHill.lineTo(picture.bottomLeft());
  painter.setBrush(QColor(40, 122, 56));
  painter.drawPath(nearHill);
  painter.restore();
}

// Four L-shaped marks where the cut runs, thick enough to read at 16 x 16.
void DrawCropMarks(QPainter& painter, const QRectF& cut) {
  const qreal arm = 26;
  QPen pen(QColor(226, 88, 20), 9, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const QPointF corners[] = {cut.topLeft(), cut.topRight(), cut.bottomRight(), cut.bottomLeft()};
  const QPointF toward[] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  for (int i = 0; i < 4; ++i) {
    const QPointF c = corners[i];
    QPainterPath mark;
    mark.moveTo(c.x(), c.y() + toward[i].y() * arm);
    mark.lineTo(c);
    mark.lineTo(c.x() + toward[i].x() * arm, c.y());
    painter.drawPath(mark);
  }
}

// Drawn at 128 pixels; other sizes are drawn, not scaled, so small icons stay sharp.
QImage ProductIcon(int size = 128) {
  QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  if (size != 128) painter.scale(size / 128.0, size / 128.0);
  DrawPhoto(painter, QRectF(14, 20, 100, 86));
  DrawCropMarks(painter, QRectF(10.5, 16.5, 107, 95));
  painter.end();
  return icon.convertToFormat(QImage::Format_ARGB32);
}

void AppendLittleEndian(QByteArray& bytes, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An icon file whose entries are PNG pictures, as Windows reads them since Vista:
// a 6-byte header, one 16-byte entry per picture, then the pictures.
QByteArray IconFile(const std::vector<QImage>& pictures) {
  std::vector<QByteArray> encoded;
  for (const QImage& picture : pictures) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    encoded.push_back(png);
  }
  QByteArray file;
  AppendLittleEndian(file, 0, 2);  // reserved
  AppendLittleEndian(file, 1, 2);  // an icon, not a cursor
  AppendLittleEndian(file, static_cast<std::uint32_t>(pictures.size()), 2);
  auto offset = static_cast<std::uint32_t>(6 + 16 * pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const int size = pictures[i].width();
    AppendLittleEndian(file, size >= 256 ? 0 : static_cast<std::uint32_t>(size), 1);  // 0 is 256
    AppendLittleEndian(file, size >= 256 ? 0 : static_cast<std::uint32_t>(size), 1);
    AppendLittleEndian(file, 0, 2);   // no palette, reserved
    AppendLittleEndian(file, 1, 2);   // planes
    AppendLittleEndian(file, 32, 2);  // bits per pixel
    AppendLittleEndian(file, static_cast<std::uint32_t>(encoded[i].size()), 4);
    AppendLittleEndian(file, offset, 4);
    offset += static_cast<std::uint32_t>(encoded[i].size());
  }
  for (const QByteArray& png : encoded) file.append(png);
  return file;
}

QByteArray ProductIconFile() {
  std::vector<QImage> pictures;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) pictures.push_back(ProductIcon(size));
  return IconFile(pictures);
}

// A gold badge with a brown "b" of a bar and a ring, and three lines of "text".
QImage MakerLogo() {
  QImage logo(48, 30, QImage::Format_ARGB32_Premultiplied);
  logo.fill(Qt::transparent);
  QPainter painter(&logo);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(45, 22, 0), 1.5));
  QLinearGradient gold(0, 1, 0, 29);
  gold.setColorAt(0, QColor(250, 214, 110));
  gold.setColorAt(1, QColor(196, 138, 30));
  painter.setBrush(gold);
  painter.drawRoundedRect(QRectF(1.5, 1.5, 45, 27), 7, 7);

  const QColor brown(45, 22, 0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(brown);
  painter.drawRoundedRect(QRectF(8, 6, 4, 18), 1.5, 1.5);
  painter.setPen(QPen(brown, 3.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(QPointF(16, 18), 5, 4.5);

  painter.setPen(QPen(brown, 2.5, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(27, 10), QPointF(40, 10));
  painter.drawLine(QPointF(27, 15.5), QPointF(37, 15.5));
  painter.drawLine(QPointF(27, 21), QPointF(39, 21));
  painter.end();
  return logo.convertToFormat(QImage::Format_ARGB32);
}

// Pixel-art glyphs: drawn without smoothing so no pixel mixes with the key colour.
QImage GlyphCanvas(int width, int height) {
  QImage glyph(width, height, QImage::Format_RGB888);
  glyph.fill(kTransparentKey);
  return glyph;
}

QImage HomeGlyph() {
  QImage glyph = GlyphCanvas(16, 16);
  QPainter painter(&glyph);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(236, 226, 200));  // walls
  painter.drawRect(3, 8, 10, 7);
  painter.setBrush(QColor(120, 72, 40));  // door
  painter.drawRect(7, 10, 3, 5);
  painter.setBrush(QColor(96, 150, 210));  // window
  painter.drawRect(4, 10, 2, 2);
  painter.drawRect(11, 10, 1, 2);
  painter.setBrush(QColor(190, 52, 36));  // roof
  const QPoint roof[] = {{1, 8}, {8, 1}, {15, 8}};
  painter.drawPolygon(roof, 3);
  painter.setPen(QColor(90, 40, 20));
  painter.drawLine(3, 14, 12, 14);
  painter.end();
  return glyph;
}

QImage ContactGlyph() {
  QImage glyph = GlyphCanvas(16, 16);
  QPainter painter(&glyph);
  painter.setPen(QColor(80, 90, 110));
  painter.setBrush(QColor(250, 250, 246));
  painter.drawRect(1, 3, 13, 10);
  painter.drawLine(1, 3, 8, 9);
  painter.drawLine(14, 3, 8, 9);
  painter.setPen(QColor(160, 170, 186));
  painter.drawLine(2, 12, 6, 8);
  painter.drawLine(13, 12, 10, 8);
  painter.end();
  return glyph;
}

// One 37 x 16 glyph: a red heart and a gold coin.
void DrawDonateGlyph(QPainter& painter, int left) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(208, 36, 52));
  painter.drawEllipse(left + 2, 3, 7, 7);
  painter.drawEllipse(left + 8, 3, 7, 7);
  const QPoint tip[] = {{left + 2, 8}, {left + 15, 8}, {left + 8, 14}};
  painter.drawPolygon(tip, 3);
  painter.setPen(QColor(150, 100, 10));
  painter.setBrush(QColor(246, 196, 52));
  painter.drawEllipse(left + 20, 2, 12, 12);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QColor(200, 144, 24));
  painter.drawEllipse(left + 23, 5, 6, 6);
}

// The disabled glyph: the normal one in greys, lighter, on the same key colour.
QImage GreyedCopy(const QImage& normal) {
  QImage grey = normal;
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) {
      const QColor c = grey.pixelColor(x, y);
      if (c == kTransparentKey) continue;
      const int level = 128 + qGray(c.rgb()) / 2;
      grey.setPixelColor(x, y, QColor(level, level, level));
    }
  return grey;
}

QImage DonateGlyphs() {
  constexpr int kGlyphWidth = 37;
  QImage normal = GlyphCanvas(kGlyphWidth, 16);
  QPainter normalPainter(&normal);
  DrawDonateGlyph(normalPainter, 0);
  normalPainter.end();

  QImage strip = GlyphCanvas(2 * kGlyphWidth, 16);
  QPainter painter(&strip);
  painter.drawImage(0, 0, normal);
  painter.drawImage(kGlyphWidth, 0, GreyedCopy(normal));
  painter.end();
  return strip;
}

bool Save(const QImage& image, const QDir& folder, const char* name, const char* format) {
  const QString path = folder.filePath(QString::fromLatin1(name));
  if (image.save(path, format)) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

bool Save(const QByteArray& bytes, const QDir& folder, const char* name) {
  QFile file(folder.filePath(QString::fromLatin1(name)));
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  const bool written = Save(ProductIcon(), folder, "product-icon.png", "PNG") &&
                       Save(ProductIconFile(), folder, "product-icon.ico") &&
                       Save(MakerLogo(), folder, "maker-logo.png", "PNG") &&
                       Save(HomeGlyph(), folder, "home-glyph.bmp", "BMP") &&
                       Save(ContactGlyph(), folder, "contact-glyph.bmp", "BMP") &&
                       Save(DonateGlyphs(), folder, "donate-glyphs.bmp", "BMP");
  return written ? 0 : 1;
}
