#pragma once
// Turns or mirrors a picture as an Exif orientation says, so that it stands
// upright: crovanta-batch --auto-orient does this before anything else.
#include "imaging/formats/exif_orientation.h"
#include "imaging/work_bitmap.h"

namespace crovanta {

// The upright picture of one stored with the given orientation: the same
// pixels and format, its sides exchanged for the orientations 5 to 8.
WorkBitmap OrientPicture(const WorkBitmap& stored, ExifOrientation orientation);

}  // namespace crovanta
