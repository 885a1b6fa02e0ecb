// The Exif orientation parser on arbitrary bytes taken as a JPEG file's head:
// it must give one of the eight orientations and read nothing outside them.
#include <cstddef>
#include <cstdint>

#include "imaging/formats/exif_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto orientation = static_cast<int>(crovanta::ReadExifOrientation(data, size));
  if (orientation < 1 || orientation > 8) __builtin_trap();
  return 0;
}
