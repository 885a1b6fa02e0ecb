// Reading PNG files: libpng decodes straight into the rows of a device-format
// bitmap, and our own code applies the gamma rule and draws the transparency
// over white.
#include <png.h>

#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "imaging/formats/alpha_on_white.h"
#include "imaging/formats/png_file.h"
#include "imaging/formats/png_read_limits.h"
#include "imaging/formats/read_budget.h"
#include "imaging/formats/row_source.h"
#include "imaging/formats/source_stream.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

// What libpng's callbacks share with us. Plain data only: libpng leaves
// through longjmp, which must not skip a destructor.
struct PngSession {
  SourceStream* stream = nullptr;  // the file, read in pieces as libpng asks
  bool hasGamma = false;
  std::uint32_t gamma = 0;  // the gAMA value as stored: gamma times 100000
  char message[160] = {};
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* session = static_cast<PngSession*>(png_get_error_ptr(png));
  std::snprintf(session->message, sizeof session->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromStream(png_structp png, png_bytep out, std::size_t count) {
  auto* session = static_cast<PngSession*>(png_get_io_ptr(png));
  if (session->stream->Read(out, count) != count) png_error(png, "the file ends too early");
}

// The gAMA chunk is taken raw: libpng would also report a gamma for files that
// only carry an sRGB chunk, and the rule applies to a stored gAMA alone.
int OnGammaChunk(png_structp png, png_unknown_chunkp chunk) {
  auto* session = static_cast<PngSession*>(png_get_user_chunk_ptr(png));
  if (chunk->size == 4 && !session->hasGamma) {
    const png_byte* d = chunk->data;
    session->gamma = std::uint32_t{d[0]} << 24 | std::uint32_t{d[1]} << 16 |
                     std::uint32_t{d[2]} << 8 | std::uint32_t{d[3]};
    session->hasGamma = session->gamma != 0;
  }
  return 1;
}

// How libpng leaves each pixel in the row before our own pass.
enum class PngRowLayout {
  Bgrx,          // the device format already: no transparency, a fourth byte of 0
  Bgra,          // alpha in the fourth byte (an alpha channel, or a tRNS colour turned into alpha)
  PaletteIndex,  // 1 byte, an index into the palette
};

struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int colorType = 0;
  int bitDepth = 0;
  bool interlaced = false;
  PngRowLayout layout = PngRowLayout::Bgrx;
  int paletteSize = 0;
  png_color palette[256] = {};
  int alphaCount = 0;  // tRNS entries of a palette
  png_byte alphas[256] = {};
};

PngRowLayout ChooseTransforms(png_structp png, png_infop info, int colorType) {
  png_set_strip_16(png);  // 16-bit samples keep their high byte
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_packing(png);
    return PngRowLayout::PaletteIndex;
  }
  png_set_expand_gray_1_2_4_to_8(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (hasTrns) png_set_tRNS_to_alpha(png);
  if (hasTrns || (colorType & PNG_COLOR_MASK_ALPHA)) return PngRowLayout::Bgra;
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  return PngRowLayout::Bgrx;
}

void CopyPalette(png_structp png, png_infop info, PngHeader& header) {
  png_colorp palette = nullptr;
  if (png_get_PLTE(png, info, &palette, &header.paletteSize) == 0) header.paletteSize = 0;
  if (header.paletteSize > 0) std::memcpy(header.palette, palette, sizeof(png_color) * header.paletteSize);
  png_bytep alphas = nullptr;
  if (png_get_tRNS(png, info, &alphas, &header.alphaCount, nullptr) == 0 || alphas == nullptr) {
    header.alphaCount = 0;
  }
  if (header.alphaCount > 256) header.alphaCount = 256;
  if (header.alphaCount > 0) std::memcpy(header.alphas, alphas, header.alphaCount);
}

// Everything between setjmp and the last libpng call of a step lives in these
// trapped functions, which hold nothing with a destructor.
bool ReadHeaderTrapped(png_structp png, png_infop info, PngHeader& header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  int interlace = 0;
  png_get_IHDR(png, info, &header.width, &header.height, &header.bitDepth, &header.colorType,
               &interlace, nullptr, nullptr);
  header.interlaced = interlace != PNG_INTERLACE_NONE;
  header.layout = ChooseTransforms(png, info, header.colorType);
  if (header.colorType == PNG_COLOR_TYPE_PALETTE) CopyPalette(png, info, header);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

struct Bgr {
  std::uint8_t blue = 0, green = 0, red = 0;
};

// Per-pixel rules, settled once per file.
struct PngPixelRules {
  PngRowLayout layout = PngRowLayout::Bgrx;
  bool correctColours = false;  // the gamma table applies to the colour samples
  std::array<std::uint8_t, 256> gammaTable{};
  std::array<Bgr, 256> paletteColours{};  // already corrected and drawn over white
};

// 255 * (s / 255) ^ (1 / (G / 100000 * 2.2)), a half going to the even neighbour.
std::array<std::uint8_t, 256> GammaTable(std::uint32_t storedGamma) {
  const long double exponent = 1.0L / (static_cast<long double>(storedGamma) / 100000.0L * 2.2L);
  std::array<std::uint8_t, 256> table{};
  for (int s = 0; s < 256; ++s) {
    const long double value = 255.0L * std::pow(static_cast<long double>(s) / 255.0L, exponent);
    table[s] = static_cast<std::uint8_t>(std::nearbyint(value));
  }
  return table;
}

// Palette entries over white: the same idea with the palette's own rounding.
std::uint8_t BlendPaletteChannel(int sample, int alpha) {
  return static_cast<std::uint8_t>((sample * alpha + 255 * (255 - alpha) + 255) >> 8);
}

std::array<Bgr, 256> PaletteColours(const PngHeader& header, const PngPixelRules& rules) {
  int nonOpaque = 0;
  for (int i = 0; i < header.alphaCount; ++i) nonOpaque += header.alphas[i] != 255 ? 1 : 0;
  std::array<Bgr, 256> colours{};  // indices past the palette show black
  for (int i = 0; i < header.paletteSize; ++i) {
    const png_color& entry = header.palette[i];
    Bgr colour{rules.gammaTable[entry.blue], rules.gammaTable[entry.green],
               rules.gammaTable[entry.red]};
    const int alpha = i < header.alphaCount ? header.alphas[i] : 255;
    if (alpha != 255 && nonOpaque == 1) {
      colour = Bgr{255, 255, 255};  // the one transparent colour is not drawn
    } else if (nonOpaque > 1) {
      colour = Bgr{BlendPaletteChannel(colour.blue, alpha), BlendPaletteChannel(colour.green, alpha),
                   BlendPaletteChannel(colour.red, alpha)};
    }
    colours[i] = colour;
  }
  return colours;
}

PngPixelRules RulesFor(const PngHeader& header, const PngSession& session) {
  PngPixelRules rules;
  rules.layout = header.layout;
  // Grey of grey-with-alpha is blended uncorrected; every other colour sample is corrected.
  rules.correctColours = session.hasGamma && header.colorType != PNG_COLOR_TYPE_GRAY_ALPHA;
  for (int s = 0; s < 256; ++s) rules.gammaTable[s] = static_cast<std::uint8_t>(s);
  if (rules.correctColours) rules.gammaTable = GammaTable(session.gamma);
  if (header.layout == PngRowLayout::PaletteIndex) rules.paletteColours = PaletteColours(header, rules);
  return rules;
}

// Turns one row as libpng left it into the bitmap's pixels, in place.
void FinishRow(const PngPixelRules& rules, std::uint8_t* row, int width) {
  switch (rules.layout) {
    case PngRowLayout::Bgrx:
      if (!rules.correctColours) break;
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = row + std::ptrdiff_t{x} * 4;
        for (int c = 0; c < 3; ++c) p[c] = rules.gammaTable[p[c]];
      }
      break;
    case PngRowLayout::Bgra:
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = row + std::ptrdiff_t{x} * 4;
        const int alpha = p[3];
        for (int c = 0; c < 3; ++c) p[c] = BlendOntoWhite(rules.gammaTable[p[c]], alpha);
        p[3] = 0;
      }
      break;
    case PngRowLayout::PaletteIndex:
      // Backwards, so each index is read before its pixel's four bytes cover it.
      for (int x = width - 1; x >= 0; --x) {
        const Bgr& colour = rules.paletteColours[row[x]];
        std::uint8_t* p = row + std::ptrdiff_t{x} * 4;
        p[0] = colour.blue;
        p[1] = colour.green;
        p[2] = colour.red;
        p[3] = 0;
      }
      break;
  }
}

// An interlaced file fills its rows in seven passes: all of them are decoded
// before any is finished.
bool DecodeInterlacedTrapped(png_structp png, const PngHeader& header, png_bytepp rows,
                             const PngPixelRules& rules) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  for (png_uint_32 y = 0; y < header.height; ++y) FinishRow(rules, rows[y], int(header.width));
  return true;
}

class PngReadStruct {
 public:
  explicit PngReadStruct(PngSession& session) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, OnPngError, OnPngWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) throw ImageError("Not enough memory to read a PNG image");
    png_set_read_fn(png_, &session, ReadFromStream);
    static const png_byte kGamma[] = {'g', 'A', 'M', 'A', '\0'};
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, kGamma, 1);
    png_set_read_user_chunk_fn(png_, &session, OnGammaChunk);
  }
  ~PngReadStruct() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
  PngReadStruct(const PngReadStruct&) = delete;
  PngReadStruct& operator=(const PngReadStruct&) = delete;

  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

[[noreturn]] void ThrowInvalidPng(const PngSession& session) {
  throw ImageError(std::string("PNG image is not valid: ") + session.message);
}

bool ReadRowTrapped(png_structp png, const PngPixelRules& rules, std::uint8_t* row, int width) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_row(png, row, nullptr);
  FinishRow(rules, row, width);
  return true;
}

// One decoder on one file, its header read and its claim checked: what both
// the whole-picture read and the row source start from.
struct OpenedPng {
  std::unique_ptr<SourceStream> stream;
  std::unique_ptr<PngSession> session;  // what libpng's callbacks point at
  std::unique_ptr<PngReadStruct> reader;
  PngHeader header;
};

OpenedPng OpenPng(const std::string& path) {
  OpenedPng png;
  png.stream = std::make_unique<SourceStream>(path);
  png.session = std::make_unique<PngSession>();
  png.session->stream = png.stream.get();
  png.reader = std::make_unique<PngReadStruct>(*png.session);
  if (!ReadHeaderTrapped(png.reader->Png(), png.reader->Info(), png.header)) {
    ThrowInvalidPng(*png.session);
  }
  const PngHeader& header = png.header;
  CheckPngClaim({header.width, header.height, header.colorType, header.bitDepth, header.interlaced},
                static_cast<std::size_t>(png.stream->Size()));
  return png;
}

// The rows of a file stored without interlacing, top row first.
class PngRowSource final : public RowSource {
 public:
  explicit PngRowSource(OpenedPng png)
      : RowSource(static_cast<int>(png.header.width), static_cast<int>(png.header.height),
                  PixelFormat::Device32),
        png_(std::move(png)),
        rules_(RulesFor(png_.header, *png_.session)) {}

  std::size_t RowBufferBytes() const override { return std::size_t(Width()) * 4; }

  void ReadRow(std::uint8_t* row) override {
    if (!ReadRowTrapped(png_.reader->Png(), rules_, row, Width())) ThrowInvalidPng(*png_.session);
  }

 private:
  OpenedPng png_;
  PngPixelRules rules_;
};

void ReadInterlaced(const OpenedPng& png, WorkBitmap& picture) {
  const PngPixelRules rules = RulesFor(png.header, *png.session);
  std::vector<png_bytep> rows(png.header.height);
  for (int y = 0; y < picture.Height(); ++y) rows[y] = picture.ScanLine(y);
  if (!DecodeInterlacedTrapped(png.reader->Png(), png.header, rows.data(), rules)) {
    ThrowInvalidPng(*png.session);
  }
}

}  // namespace

// The row source drained into the bitmap; an interlaced file is decoded whole.
void ReadPngFile(const std::string& path, WorkBitmap& bitmap) {
  OpenedPng png = OpenPng(path);
  // The picture covers every pixel, so no white fill is needed first. It is
  // read in the device format: a result of the same size takes it over as it is.
  WorkBitmap picture;
  MakeReadRaster(picture, static_cast<int>(png.header.width),
                 static_cast<int>(png.header.height), PixelFormat::Device32,
                 InitialPixels::Undefined);
  if (png.header.interlaced) {
    ReadInterlaced(png, picture);
  } else {
    PngRowSource rows(std::move(png));
    DrainInto(rows, picture);
  }
  bitmap = std::move(picture);
}

std::unique_ptr<RowSource> OpenPngRowSource(const std::string& path) {
  OpenedPng png = OpenPng(path);
  // An interlaced file gives its rows in seven passes, not in order.
  if (png.header.interlaced) return nullptr;
  return std::make_unique<PngRowSource>(std::move(png));
}

}  // namespace crovanta
