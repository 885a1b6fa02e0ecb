#pragma once
// The orientation a camera or phone records in a JPEG file's Exif block: how
// the stored picture must be turned to stand upright. Only the one tag is
// read (IFD0's Orientation), by our own small parser, so the reading of any
// other Exif data cannot fail or cost anything.
#include <cstddef>
#include <cstdint>
#include <string>

namespace crovanta {

// The eight values of the tag; each names the transform from the stored
// picture to the upright one.
enum class ExifOrientation : std::uint8_t {
  Upright = 1,          // as stored
  MirroredLeftRight = 2,
  Turned180 = 3,
  MirroredTopBottom = 4,
  Transposed = 5,       // mirrored along the diagonal from the top-left corner
  TurnedRight = 6,      // turn 90 degrees clockwise to see it upright
  Transversed = 7,      // mirrored along the other diagonal
  TurnedLeft = 8,       // turn 90 degrees counter-clockwise
};

// The orientation recorded in the first Exif block of a JPEG file's head (its
// first bytes, from the SOI marker on); Upright when the file has none, when
// the block or the tag is damaged or cut off, or when its value is not 1 to 8.
ExifOrientation ReadExifOrientation(const std::uint8_t* head, std::size_t size);

// The same for the file at path, reading only the marker segments before the
// image data; Upright also when the file cannot be read.
ExifOrientation ExifOrientationOfFile(const std::string& path);

}  // namespace crovanta
