// The conversion to sRGB on arbitrary colours: the bytes after the first are
// an ICC profile, or (first byte odd) the nclx primaries and transfer codes.
// A conversion must be made or refused, and a made one must convert a picture
// (of 24 bits when the first byte's second bit is set), nothing else.
#include <cstddef>
#include <cstdint>

#include "imaging/colour/srgb_conversion.h"
#include "imaging/work_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  crovanta::EmbeddedColour colour;
  if ((data[0] & 1) != 0) {
    colour.nclx = crovanta::NclxColour{size > 1 ? data[1] : 2, size > 2 ? data[2] : 2};
  } else {
    colour.iccProfile.assign(data + 1, data + size);
  }
  const std::optional<crovanta::SrgbConversion> conversion = crovanta::SrgbConversion::For(colour);
  if (!conversion) return 0;
  {
    const crovanta::PixelFormat format =
        (data[0] & 2) != 0 ? crovanta::PixelFormat::Bgr24 : crovanta::PixelFormat::Device32;
    crovanta::WorkBitmap picture;
    picture.Reset(17, 3, format, crovanta::InitialPixels::White);
    for (int y = 0; y < picture.Height(); ++y) {
      for (int x = 0; x < picture.Width() * picture.BytesPerPixel(); ++x) {
        picture.ScanLine(y)[x] = static_cast<std::uint8_t>(x * 29 + y * 71);
      }
    }
    conversion->Apply(picture);
  }
  return 0;
}
