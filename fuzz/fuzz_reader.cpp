// One reader on arbitrary bytes: it must read them or raise ImageError, and
// nothing else. CROVANTA_FUZZ_READER names the reader (ReadPngFile, ...).
// The WebP, HEIF and AVIF readers convert the colours their files name, so
// their targets fuzz that too.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "imaging/formats/bmp_file.h"
#include "imaging/formats/gif_file.h"
#include "imaging/image_error.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/png_file.h"
#include "imaging/formats/webp_file.h"
#ifdef CROVANTA_HEIC
#include "imaging/formats/heif_file.h"
#endif
#include "imaging/work_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static crovanta::fuzz::InputFile input;
  const std::string path = input.Hold(data, size);
  crovanta::WorkBitmap picture;
  try {
    crovanta::CROVANTA_FUZZ_READER(path, picture);
  } catch (const crovanta::ImageError&) {
    // A refused file is a result like any other.
  }
  return 0;
}
