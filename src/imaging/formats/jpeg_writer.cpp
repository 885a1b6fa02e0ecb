// Writing JPEG result files: libjpeg-turbo's default compression parameters at
// quality 90 with the floating-point forward DCT: JFIF 1.01, Y sampled 2 x 2,
// the standard Huffman tables, baseline, no further markers. The rows go to
// the encoder straight from the raster: the library drops the fourth byte of a
// device-format pixel itself, which gives the bytes a 24-bit copy would.
#include <csetjmp>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "imaging/formats/jpeg_error_trap.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/files/result_file.h"
#include "imaging/formats/row_writer.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

constexpr int kJpegQuality = 90;

void ApplyEncoderSettings(jpeg_compress_struct& cinfo, const RowLayout& layout) {
  cinfo.image_width = static_cast<JDIMENSION>(layout.width);
  cinfo.image_height = static_cast<JDIMENSION>(layout.height);
  const bool device = layout.format == PixelFormat::Device32;
  cinfo.input_components = device ? 4 : 3;
  cinfo.in_color_space = device ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
  cinfo.dct_method = JDCT_FLOAT;
}

// The trapped functions hold nothing with a destructor: libjpeg's errors leave
// them through longjmp.
bool StartTrapped(jpeg_compress_struct& cinfo, JpegErrorTrap& trap, const RowLayout& layout,
                  std::FILE* stream) {
  if (setjmp(trap.jump)) return false;
  jpeg_stdio_dest(&cinfo, stream);
  ApplyEncoderSettings(cinfo, layout);
  jpeg_start_compress(&cinfo, TRUE);
  return true;
}

bool WriteRowTrapped(jpeg_compress_struct& cinfo, JpegErrorTrap& trap, const std::uint8_t* row) {
  if (setjmp(trap.jump)) return false;
  // The encoder only reads the row; its interface simply lacks the const.
  JSAMPROW rows[1] = {const_cast<JSAMPROW>(row)};
  jpeg_write_scanlines(&cinfo, rows, 1);
  return true;
}

bool FinishTrapped(jpeg_compress_struct& cinfo, JpegErrorTrap& trap) {
  if (setjmp(trap.jump)) return false;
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

class JpegRowWriter final : public RowWriter {
 public:
  JpegRowWriter(ResultFile& file, const RowLayout& layout) : file_(file) {
    Check(StartTrapped(encoder_.Info(), encoder_.Trap(), layout, file_.Stream()));
  }
  void WriteRow(const std::uint8_t* row) override {
    Check(WriteRowTrapped(encoder_.Info(), encoder_.Trap(), row));
  }
  void Finish() override { Check(FinishTrapped(encoder_.Info(), encoder_.Trap())); }

 private:
  void Check(bool succeeded) {
    if (succeeded) return;
    // A failed write is the file system's error, with the file's name.
    if (encoder_.Trap().messageCode == JERR_FILE_WRITE) file_.CheckStream();
    ThrowJpegError(encoder_.Trap());
  }

  ResultFile& file_;
  JpegCompressor encoder_;
};

}  // namespace

std::unique_ptr<RowWriter> MakeJpegRowWriter(ResultFile& file, const RowLayout& layout) {
  return std::make_unique<JpegRowWriter>(file, layout);
}

void SaveJpegFile(const WorkBitmap& bitmap, const std::string& path) {
  if (bitmap.IsEmpty()) throw EmptyPictureError(path);
  SaveWithRowWriter(bitmap, path, MakeJpegRowWriter);
}

}  // namespace crovanta
