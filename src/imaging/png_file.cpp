/*
 * Answers both reading and writing of a PNG with an ImageError, touching neither bitmap nor path.
 */
#include "imaging/png_file.h"

#include "imaging/image_error.h"

namespace crovanta {

void ReadPngFile(const std::string&, WorkBitmap&) {
  throw ImageError("PNG reading is not available yet");
}

void SavePngFile(const WorkBitmap&, const std::string&) {
  throw ImageError("PNG writing is not available yet");
}

}  // namespace crovanta
