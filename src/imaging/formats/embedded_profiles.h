#pragma once
// The ICC profiles that JPEG and PNG files may carry, found in the segments and
// chunks before their image data, for crovanta-batch --srgb. Both readers take
// their pixels as stored, profile or not; only --srgb converts them.
#include <string>

#include "imaging/colour/srgb_conversion.h"

namespace crovanta {

// The profile of a JPEG file: its APP2 "ICC_PROFILE" segments joined in the
// order of their numbers. None when they are missing, incomplete or numbered
// wrongly, or the file cannot be read.
EmbeddedColour JpegEmbeddedColour(const std::string& path);
// The profile of a PNG file's iCCP chunk, inflated. None for a file with a
// gAMA chunk: its gamma rule alone decides its pixels.
EmbeddedColour PngEmbeddedColour(const std::string& path);

}  // namespace crovanta
