// Writing JPEG result files: libjpeg-turbo's default compression parameters at
// quality 90 with the floating-point forward DCT: JFIF 1.01, Y sampled 2 x 2,
// the standard Huffman tables, baseline, no further markers. The rows go to
// the encoder straight from the raster: the library drops the fourth byte of a
// device-format pixel itself, which gives the bytes a 24-bit copy would.
#include <csetjmp>
#include <type_traits>

#include "imaging/formats/jpeg_error_trap.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/result_file.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

constexpr int kJpegQuality = 90;

void ApplyEncoderSettings(jpeg_compress_struct& cinfo, const WorkBitmap& bitmap) {
  cinfo.image_width = static_cast<JDIMENSION>(bitmap.Width());
  cinfo.image_height = static_cast<JDIMENSION>(bitmap.Height());
  const bool device = bitmap.Format() == PixelFormat::Device32;
  cinfo.input_components = device ? 4 : 3;
  cinfo.in_color_space = device ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
  cinfo.dct_method = JDCT_FLOAT;
}

// Holds nothing with a destructor: libjpeg's errors leave it through longjmp.
bool EncodeTrapped(jpeg_compress_struct& cinfo, JpegErrorTrap& trap, const WorkBitmap& bitmap,
                   std::FILE* stream) {
  if (setjmp(trap.jump)) return false;
  jpeg_stdio_dest(&cinfo, stream);
  ApplyEncoderSettings(cinfo, bitmap);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // The encoder only reads the row; its interface simply lacks the const.
    JSAMPROW row = const_cast<JSAMPROW>(bitmap.ScanLine(static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

class JpegCompressor {
 public:
  JpegCompressor() {
    cinfo_.err = InstallJpegErrorTrap(trap_);
    jpeg_create_compress(&cinfo_);
  }
  ~JpegCompressor() { jpeg_destroy_compress(&cinfo_); }
  JpegCompressor(const JpegCompressor&) = delete;
  JpegCompressor& operator=(const JpegCompressor&) = delete;

  jpeg_compress_struct& Info() { return cinfo_; }
  JpegErrorTrap& Trap() { return trap_; }

 private:
  JpegErrorTrap trap_;
  jpeg_compress_struct cinfo_{};
};

}  // namespace

void SaveJpegFile(const WorkBitmap& bitmap, const std::string& path) {
  if (bitmap.IsEmpty()) throw ImageError("Cannot write an empty picture to \"" + path + "\"");
  ResultFile file(path);
  JpegCompressor encoder;
  if (!EncodeTrapped(encoder.Info(), encoder.Trap(), bitmap, file.Stream())) {
    // A failed write is the file system's error, with the file's name.
    if (encoder.Trap().messageCode == JERR_FILE_WRITE) file.CheckStream();
    ThrowJpegError(encoder.Trap());
  }
  file.Commit();
}

}  // namespace crovanta
