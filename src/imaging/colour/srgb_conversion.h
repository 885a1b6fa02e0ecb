#pragma once
// Pictures whose file names the colours they are stored in (an ICC profile,
// or the primaries and transfer of a HEIF/AVIF 'nclx' box) are converted to
// sRGB, relative colorimetric, so results, which carry no profile, show as
// the photo did. Pictures in sRGB, or without a word on their colours, are
// left as they are: no rounding through a transform that changes nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "imaging/work_bitmap.h"

namespace crovanta {

// Colour primaries and transfer characteristics by their ITU-T H.273 code points.
struct NclxColour {
  int primaries = 2;  // unspecified
  int transfer = 2;
};

// The colours a source file names for its pixels.
struct EmbeddedColour {
  std::vector<std::uint8_t> iccProfile;  // empty: none
  std::optional<NclxColour> nclx;        // used when there is no ICC profile
};

// A conversion of 8-bit blue, green, red pixels to sRGB.
class SrgbConversion {
 public:
  // The conversion the colour asks for; nothing when the pixels are sRGB
  // already, name no colours, or the profile is damaged or not one of RGB
  // pixels (those pixels are taken as they are).
  static std::optional<SrgbConversion> For(const EmbeddedColour& colour);

  ~SrgbConversion();
  SrgbConversion(SrgbConversion&&) noexcept;
  SrgbConversion& operator=(SrgbConversion&&) noexcept;

  // Converts the picture's pixels in place (the fourth byte of device pixels
  // is kept). Not to be called on two threads at once.
  void Apply(WorkBitmap& picture) const;

 private:
  struct Transforms;
  explicit SrgbConversion(std::unique_ptr<Transforms> transforms);
  std::unique_ptr<Transforms> transforms_;
};

// The picture converted as the colour asks, or left alone.
void ConvertToSrgb(WorkBitmap& picture, const EmbeddedColour& colour);

}  // namespace crovanta
