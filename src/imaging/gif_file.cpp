/*
 * Answers every GIF read with an ImageError, leaving the bitmap untouched.
 */
#include "imaging/gif_file.h"

#include "imaging/image_error.h"

namespace crovanta {

void ReadGifFile(const std::string&, WorkBitmap&) {
  throw ImageError("GIF reading is not available yet");
}

}  // namespace crovanta
