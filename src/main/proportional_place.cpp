/*
 * Scales a control's centre per axis, then steps back half its size to the new corner.
 */
#include "main/proportional_place.h"

#include <cmath>

namespace {

// The centre coordinate scaled from the designed to the current parent side.
int ScaledCentre(int designedCentre, int designedSide, int side) {
  // Without a designed side there is no fraction to keep, and the division would fail.
  if (designedSide <= 0) return designedCentre;
  return static_cast<int>(std::lround(static_cast<double>(designedCentre) * side / designedSide));
}

}  // namespace

QRect ProportionalPlace(const QRect& designed, const QSize& designedParent, const QSize& parent) {
  const int centreX = designed.left() + designed.width() / 2;
  const int centreY = designed.top() + designed.height() / 2;
  // Left 10, width 51, parent 200 to 300: centre 35 becomes 52.5, rounded to 53, so left is 28.
  const int left = ScaledCentre(centreX, designedParent.width(), parent.width()) - designed.width() / 2;
  const int top = ScaledCentre(centreY, designedParent.height(), parent.height()) - designed.height() / 2;
  return {left, top, designed.width(), designed.height()};
}
