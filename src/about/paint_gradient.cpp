#include "about/paint_gradient.h"

#include <QLabel>
#include <QPixmap>
#include <cmath>
#include <numbers>
#include <vector>

namespace crovanta {

namespace {

struct Channels {
  double red;
  double green;
  double blue;
};

Channels ChannelsOf(PackedColour colour) {
  return {static_cast<double>(colour & 0xFFu), static_cast<double>((colour >> 8) & 0xFFu),
          static_cast<double>((colour >> 16) & 0xFFu)};
}

// cos((i * pi/2) / length) for i from 0 to length - 1.
std::vector<double> QuarterCosines(int length) {
  std::vector<double> cosines(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i)
    cosines[static_cast<std::size_t>(i)] = std::cos((i * (std::numbers::pi / 2)) / length);
  return cosines;
}

// Nearest whole number, a half going to the even neighbour (the default
// rounding mode); the value lies between two channel values, so it fits a byte.
uchar ChannelByte(double value) { return static_cast<uchar>(std::nearbyint(value)); }

}  // namespace

QImage GradientImage(PackedColour peak, PackedColour base, QSize size) {
  QImage image(size, QImage::Format_BGR888);
  const Channels from = ChannelsOf(base);
  const Channels to = ChannelsOf(peak);
  const Channels difference{to.red - from.red, to.green - from.green, to.blue - from.blue};
  const std::vector<double> columnCosines = QuarterCosines(size.width());
  const std::vector<double> rowCosines = QuarterCosines(size.height());
  for (int y = 0; y < size.height(); ++y) {
    const double cy = rowCosines[static_cast<std::size_t>(y)];
    uchar* pixel = image.scanLine(y);
    for (const double cx : columnCosines) {
      // Blue, green, red: the byte order of a 24-bit bitmap.
      *pixel++ = ChannelByte(cx * cy * difference.blue + from.blue);
      *pixel++ = ChannelByte(cx * cy * difference.green + from.green);
      *pixel++ = ChannelByte(cx * cy * difference.red + from.red);
    }
  }
  return image;
}

void PaintGradient(PackedColour firstColour, PackedColour secondColour, QLabel* image) {
  image->setPixmap(QPixmap::fromImage(GradientImage(firstColour, secondColour, image->size())));
}

}  // namespace crovanta
