/*
 * Answers both reading and writing of a JPEG with an ImageError, touching neither bitmap nor path.
 */
#include "imaging/jpeg_file.h"

#include "imaging/image_error.h"

namespace crovanta {

void ReadJpegFile(const std::string&, WorkBitmap&) {
  throw ImageError("JPEG reading is not available yet");
}

void SaveJpegFile(const WorkBitmap&, const std::string&) {
  throw ImageError("JPEG writing is not available yet");
}

}  // namespace crovanta
