#pragma once
// What the codec benchmarks share: our reader's JPEG decoder settings applied
// to a bare libjpeg decoder, and a notifier that prints.
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <string>

#include <jpeglib.h>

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

class PrintingNotifier : public Notifier {
 public:
  void ShowMessage(const std::string& text) override { std::cerr << text << '\n'; }
};

}  // namespace crovanta::bench
