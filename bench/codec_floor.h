#pragma once
// What the codec benchmarks share: our reader's JPEG decoder settings applied
// to a bare libjpeg decoder, and a notifier that prints.
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <string>

#include <jpeglib.h>
#include <png.h>

#include "imaging/notifier.h"

namespace crovanta::bench {

// Reads the header and starts decoding with our reader's settings (float
// inverse DCT, fancy upsampling, block smoothing) into blue, green, red rows.
inline void StartJpegDecodeWithOurSettings(jpeg_decompress_struct& cinfo) {
  jpeg_read_header(&cinfo, TRUE);
  cinfo.dct_method = JDCT_FLOAT;
  cinfo.do_fancy_upsampling = TRUE;
  cinfo.do_block_smoothing = TRUE;
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
}

// A plain libpng decoder of the file at path, its header read, giving blue,
// green, red rows.
class PlainPngDecoder {
 public:
  explicit PlainPngDecoder(const std::string& path)
      : file_(std::fopen(path.c_str(), "rb")),
        png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)),
        info_(png_create_info_struct(png_)) {
    png_init_io(png_, file_);
    png_read_info(png_, info_);
    png_set_bgr(png_);
  }
  ~PlainPngDecoder() {
    png_destroy_read_struct(&png_, &info_, nullptr);
    std::fclose(file_);
  }
  PlainPngDecoder(const PlainPngDecoder&) = delete;
  PlainPngDecoder& operator=(const PlainPngDecoder&) = delete;

  png_structp Png() const { return png_; }
  int Width() const { return int(png_get_image_width(png_, info_)); }
  int Height() const { return int(png_get_image_height(png_, info_)); }

 private:
  std::FILE* file_;
  png_structp png_;
  png_infop info_;
};

class PrintingNotifier : public Notifier {
 public:
  void ShowMessage(const std::string& text) override { std::cerr << text << '\n'; }
};

}  // namespace crovanta::bench
