/*
 * Encodes pictures with libpng, libjpeg and giflib and computes a noisy RGB picture for lossy
 * coding. PNG and GIF fixtures go to a path, while the JPEG encoder returns bytes. Samples are
 * handed over unconverted, so a fixture must already hold its rows in the layout the library
 * expects.
 */
#include "imaging/codec_fixtures.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <csetjmp>
#include <cstdio>
#include <random>
#include <stdexcept>

#include <jpeglib.h>

namespace crovanta::testing {
namespace {

// The fixtures are written by trusted code; any library error is a broken test.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// Palette pictures fall to the default: one index per pixel, so one channel.
int PngChannels(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
  }
}

// Only fills info; nothing is written until png_write_info. IHDR comes first because libpng checks
// the palette size against the colour type and depth set there.
void SetPngChunks(png_structp png, png_infop info, const PngFixture& fixture) {
  png_set_IHDR(png, info, png_uint_32(fixture.width), png_uint_32(fixture.height), fixture.bitDepth,
               fixture.colorType,
               fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!fixture.palette.empty()) {
    std::vector<png_color> colours;
    for (const Rgb& c : fixture.palette) colours.push_back(png_color{c.red, c.green, c.blue});
    png_set_PLTE(png, info, colours.data(), int(colours.size()));
  }
  // May be shorter than the palette: PNG treats entries without an alpha value as opaque.
  if (!fixture.paletteAlpha.empty()) {
    png_set_tRNS(png, info, fixture.paletteAlpha.data(), int(fixture.paletteAlpha.size()), nullptr);
  }
  if (fixture.transparentColour) {
    const std::vector<std::uint16_t>& v = *fixture.transparentColour;
    png_color_16 colour{};
    // A single value means grey; otherwise the list must hold red, green and blue.
    if (v.size() == 1) {
      colour.gray = v[0];
    } else {
      colour.red = v[0], colour.green = v[1], colour.blue = v[2];
    }
    png_set_tRNS(png, info, nullptr, 0, &colour);
  }
  if (fixture.gamma) png_set_gAMA_fixed(png, info, png_fixed_point(*fixture.gamma));
  if (fixture.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
}

}  // namespace

void WritePngFixture(const std::string& path, const PngFixture& fixture) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) Fail("cannot create " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Samples are packed and each row rounded up to whole bytes: 10 one-bit grey pixels take (10 +
  // 7) / 8 = 2 bytes.
  const std::size_t rowBytes =
      (std::size_t(fixture.width) * PngChannels(fixture.colorType) * fixture.bitDepth + 7) / 8;
  std::vector<png_bytep> rows;
  for (int y = 0; y < fixture.height; ++y) {
    rows.push_back(const_cast<png_bytep>(fixture.samples.data() + rowBytes * y));
  }
  if (fixture.samples.size() != rowBytes * fixture.height) Fail("wrong sample count");
  // libpng reports errors by longjmp to this point, where setjmp then returns nonzero. The structs
  // and the file are released before Fail throws.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    Fail("libpng could not write " + path);
  }
  png_init_io(png, file);
  SetPngChunks(png, info, fixture);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

std::vector<std::uint8_t> EncodeJpegFixture(const JpegFixture& fixture) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  // Set before jpeg_create_compress, which may already report errors through it.
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  // Starting from null and 0, jpeg_mem_dest allocates the buffer itself, and the caller must free
  // it.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(fixture.width);
  cinfo.image_height = JDIMENSION(fixture.height);
  cinfo.input_components = fixture.components;
  cinfo.in_color_space =
      fixture.components == 1 ? JCS_GRAYSCALE : fixture.components == 4 ? JCS_CMYK : JCS_RGB;
  // The defaults depend on in_color_space and overwrite earlier choices, so the input space is set
  // before this call and the fixture's settings after it. jpeg_set_colorspace in turn resets the
  // sampling factors, so those follow it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, J_COLOR_SPACE(fixture.storedColourSpace));
  jpeg_set_quality(&cinfo, fixture.quality, TRUE);
  if (fixture.progressive) jpeg_simple_progression(&cinfo);
  if (fixture.floatDct) cinfo.dct_method = JDCT_FLOAT;
  if (fixture.hSampling != 0) {
    for (int c = 0; c < fixture.components; ++c) {
      cinfo.comp_info[c].h_samp_factor = c == 0 ? fixture.hSampling : 1;
      cinfo.comp_info[c].v_samp_factor = c == 0 ? fixture.vSampling : 1;
    }
  }
  cinfo.restart_in_rows = fixture.restartRows;
  cinfo.arith_code = fixture.arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t rowBytes = std::size_t(fixture.width) * fixture.components;
  // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the row.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(fixture.samples.data() + rowBytes * cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The buffer and size are final only after jpeg_finish_compress. The bytes are copied out before
  // the buffer is freed.
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return bytes;
}

namespace {

// Returns null for no colours, which giflib takes as no table; otherwise the caller frees the map.
ColorMapObject* MakeColourMap(const std::vector<Rgb>& colours) {
  if (colours.empty()) return nullptr;
  // GIF tables hold a power of two entries: 5 colours give a table of 8, the last three black.
  int count = 2;
  while (count < int(colours.size())) count *= 2;
  std::vector<GifColorType> entries(count);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    entries[i] = GifColorType{colours[i].red, colours[i].green, colours[i].blue};
  }
  return GifMakeMapObject(count, entries.data());
}

std::vector<int> GifRowOrder(int height, bool interlaced) {
  std::vector<int> order;
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  // The four GIF interlace passes: a height of 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7,
  // 9.
  const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = start[pass]; y < height; y += step[pass]) order.push_back(y);
  }
  return order;
}

void PutGifFrame(GifFileType* gif, const GifFrameFixture& frame) {
  // The graphic control extension applies to the image after it, so it precedes the descriptor.
  // The leading 1 flags transparency.
  if (frame.transparentIndex >= 0) {
    const GifByteType control[4] = {1, 0, 0, GifByteType(frame.transparentIndex)};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
  }
  ColorMapObject* local = MakeColourMap(frame.localColours);
  const int status = EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height,
                                      frame.interlaced, local);
  // giflib keeps its own copy of the map, so this one is freed before the status check, on success
  // and failure alike.
  GifFreeMapObject(local);
  if (status == GIF_ERROR) Fail("giflib could not write a frame");
  std::vector<GifPixelType> line(frame.width);
  // giflib writes lines in the order given, so interlaced rows must be picked in pass order here.
  for (int y : GifRowOrder(frame.height, frame.interlaced)) {
    std::copy_n(frame.indices.begin() + std::ptrdiff_t(y) * frame.width, frame.width, line.begin());
    if (EGifPutLine(gif, line.data(), frame.width) == GIF_ERROR) Fail("giflib could not write a line");
  }
}

}  // namespace

void WriteGifFixture(const std::string& path, const GifFixture& fixture) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) Fail("cannot create " + path);
  // Selects GIF89a, the version with transparency; must precede the screen descriptor, which
  // writes the header.
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = MakeColourMap(fixture.globalColours);
  const int status = EGifPutScreenDesc(gif, fixture.screenWidth, fixture.screenHeight, 8, 0, global);
  GifFreeMapObject(global);
  if (status == GIF_ERROR) Fail("giflib could not write the screen");
  for (const GifFrameFixture& frame : fixture.frames) PutGifFrame(gif, frame);
  EGifCloseFile(gif, &error);
}

std::vector<std::uint8_t> PhotoLikeRgb(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> grain(0.0, 4.0);
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red is a smooth wave, green has diagonal stripes (in row 0 it jumps from 107 at x = 47 to
      // 190 at x = 48), and blue ramps from 0 to 255. The max avoids dividing by zero at width 1.
      const double base[3] = {
          128 + 100 * std::sin(x * 0.07) * std::cos(y * 0.05),
          (x + 2 * y) % 97 < 48 ? 60.0 + x % 64 : 190.0 - y % 64,  // hard edges
          255.0 * x / std::max(1, width - 1)};
      for (double b : base) {
        // Noise can push a value outside 0 to 255, where the conversion to a byte would be
        // undefined.
        rgb.push_back(std::uint8_t(std::clamp(b + grain(random), 0.0, 255.0)));
      }
    }
  }
  return rgb;
}

}  // namespace crovanta::testing
