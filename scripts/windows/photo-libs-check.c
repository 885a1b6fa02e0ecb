/* Loads the photo-format libraries built for Windows and prints what they
 * are, one "name value" line each: their versions, and whether libheif found
 * its HEVC and AV1 decoders. photo-libs-test.sh compares the lines. */
#include <stdio.h>

#include <lcms2.h>
#include <libheif/heif.h>
#include <webp/decode.h>
#include <webp/demux.h>

static void print_webp_version(const char* name, int version) {
  printf("%s %d.%d.%d\n", name, (version >> 16) & 0xff, (version >> 8) & 0xff, version & 0xff);
}

int main(void) {
  heif_init(NULL);
  printf("libheif %s\n", heif_get_version());
  printf("hevc-decoder %s\n", heif_have_decoder_for_format(heif_compression_HEVC) ? "yes" : "no");
  printf("av1-decoder %s\n", heif_have_decoder_for_format(heif_compression_AV1) ? "yes" : "no");
  print_webp_version("libwebp", WebPGetDecoderVersion());
  print_webp_version("libwebpdemux", WebPGetDemuxVersion());
  printf("lcms2 %d\n", cmsGetEncodedCMMversion());
  heif_deinit();
  return 0;
}
