#pragma once
// One libjpeg decoder on one JPEG file, fed from the file in pieces, with the
// reader's settings, error trap, work limit and read budget: what the
// whole-picture read, the row source and each band of a banded decode start from.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/formats/jpeg_error_trap.h"
#include "imaging/work_bitmap.h"

namespace crovanta {

class SourceStream;
struct StreamInput;
class JpegDecompressor;

enum class JpegRowLayout {
  Bgr,        // three-component files: the library writes blue, green, red itself
  GreyIndex,  // one byte per pixel, an index into the quantiser's grey levels
  Cmyk,       // four bytes per pixel as stored
};

struct JpegPlan {
  JpegRowLayout layout = JpegRowLayout::Bgr;
  int width = 0;
  int height = 0;
  std::int64_t decoderBytes = 0;
  // Output rows per row of MCUs: the unit a band of the picture is made of.
  int imcuRows = 8;
  // Whether bands decoded apart join into exactly the one-band picture (see
  // CanDecodeInBands in jpeg_decoder.cpp).
  bool bandable = false;
};

PixelFormat RowFormat(JpegRowLayout layout);
// Bytes one finished row of the layout takes.
std::size_t RowBytes(const JpegPlan& plan);

struct RowTarget {
  std::uint8_t* firstRow = nullptr;
  std::ptrdiff_t stride = 0;
};

// The most rows one ReadRows call decodes.
inline constexpr int kRowsPerCall = 16;

struct OpenedJpeg {
  OpenedJpeg();
  ~OpenedJpeg();
  OpenedJpeg(OpenedJpeg&&) noexcept;
  OpenedJpeg& operator=(OpenedJpeg&&) noexcept;

  void StartDecoding();
  // Passes over the next count rows; over whole rows of MCUs the library only
  // entropy-decodes them.
  void SkipRows(int count);
  // Decodes up to count rows (at most kRowsPerCall) into target; how many came.
  int ReadRows(const RowTarget& target, int count);
  // The next row ReadRows gives.
  int NextRow() const;

  std::unique_ptr<SourceStream> stream;
  std::unique_ptr<StreamInput> input;
  std::unique_ptr<JpegDecompressor> decoder;
  JpegPlan plan;
  std::array<std::uint8_t, 256> greyLevels{};
};

// Opens path, reads its header and applies the read budget. Raises ImageError
// for a file that cannot be opened, a damaged header or a picture too large.
OpenedJpeg OpenJpeg(const std::string& path);

}  // namespace crovanta
