/*
 * Holds a fixed table of products and paints an entry's badge on request. Products() hands out the
 * same table on each call. ProductImage() reads just the colour and letter of the entry it is
 * given and paints a new pixmap every time, keeping nothing between calls.
 */
#include "main/product_list.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtMath>

const std::array<Product, kProductCount>& Products() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. A row beyond kProductCount fails to compile; a missing one would leave an entry with
  // null texts.
  static const std::array<Product, kProductCount> products{{
      {"Balvorn Photo Namer", "https://www.balvorn.example/photo-namer", 0x2f7fd0, 'N'},
      {"Balvorn Clip Keeper", "https://www.balvorn.example/clip-keeper", 0xd0802f, 'C'},
      {"Balvorn Icon Forge", "https://www.balvorn.example/icon-forge", 0x8f3fc0, 'I'},
      {"Balvorn Screen Ruler", "https://www.balvorn.example/screen-ruler", 0x2fa060, 'R'},
      {"Balvorn Colour Picker", "https://www.balvorn.example/colour-picker", 0xd03f6f, 'P'},
      {"Balvorn Text Sorter", "https://www.balvorn.example/text-sorter", 0x4f5fa0, 'T'},
      {"Balvorn Disk Counter", "https://www.balvorn.example/disk-counter", 0x707070, 'D'},
      {"Balvorn Folder Mirror", "https://www.balvorn.example/folder-mirror", 0xc0a020, 'F'},
      {"Balvorn Quick Notes", "https://www.balvorn.example/quick-notes", 0xe06030, 'Q'},
      {"Balvorn Tab Cleaner", "https://www.balvorn.example/tab-cleaner", 0x3fa0a0, 'C'},
      {"Balvorn Sound Trimmer", "https://www.balvorn.example/sound-trimmer", 0xa03f3f, 'S'},
      {"Balvorn Font Viewer", "https://www.balvorn.example/font-viewer", 0x506f30, 'A'},
      {"Balvorn Hash Checker", "https://www.balvorn.example/hash-checker", 0x30508f, 'H'},
      {"Balvorn Time Logger", "https://www.balvorn.example/time-logger", 0x8f6f30, 'L'},
      {"Balvorn Page Joiner", "https://www.balvorn.example/page-joiner", 0x6f3f8f, 'J'},
  }};
  return products;
}

QPixmap ProductImage(const Product& product) {
  // Drawn for the densest screen's device pixels, so a scaled screen shows
  // the badge sharp rather than enlarged; it still takes 16 x 16 units.
  const qreal ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
  // Rounded up to whole pixels: a ratio of 1.25 gives 20, and 1.1 gives 18 for 17.6.
  const int side = qCeil(16 * ratio);
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // Set before the painter opens, so all coordinates below are in the 16 x 16 units whatever the
  // ratio.
  image.setDevicePixelRatio(ratio);
  // A new QImage holds undefined pixels, and the corners outside the badge are never painted.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // fromRgb ignores the alpha byte, so a plain 0xRRGGBB comes out opaque.
  painter.setBrush(QColor::fromRgb(product.colour));
  painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar::fromLatin1(product.letter)));
  painter.end();
  return QPixmap::fromImage(image);
}
