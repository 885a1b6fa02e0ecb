#pragma once
// The cosine gradient behind the About window's information text.
#include <QImage>
#include <QSize>
#include <cstdint>

class QLabel;

namespace crovanta {

// A colour as 0x00BBGGRR: red in the lowest byte, green next, blue in the third.
using PackedColour = std::uint32_t;

// A 24-bit picture of `size` that carries `peak` at its top-left pixel and
// falls off along a quarter cosine to the right and downwards towards `base`.
QImage GradientImage(PackedColour peak, PackedColour base, QSize size);

// Gives `image` the gradient at its own size as its picture.
void PaintGradient(PackedColour firstColour, PackedColour secondColour, QLabel* image);

}  // namespace crovanta
