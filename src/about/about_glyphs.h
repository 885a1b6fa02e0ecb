#pragma once
// The pictures on the About window's buttons. The glyph files are 24-bit; the
// colour of a file's bottom-left pixel marks its transparent pixels.
#include <QIcon>

namespace crovanta::about {

QIcon HomeGlyph();
QIcon ContactGlyph();
// The left half of the strip for the normal state, the right half for the
// disabled state.
QIcon DonateGlyph();

}  // namespace crovanta::about
