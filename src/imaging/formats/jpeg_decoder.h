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
#include "imaging/formats/jpeg_read_limits.h"
#include "imaging/processor_share.h"
#include "imaging/work_bitmap.h"

namespace crovanta {

class SourceStream;
class JpegStages;
struct JpegStagesDeleter {
  void operator()(JpegStages* stages) const;
};

// A libjpeg decompressor with our error trap and work limit.
class JpegDecompressor {
 public:
  JpegDecompressor() {
    cinfo_.err = InstallJpegErrorTrap(trap_);
    jpeg_create_decompress(&cinfo_);
    workLimit_.AttachTo(cinfo_);
  }
  ~JpegDecompressor() { jpeg_destroy_decompress(&cinfo_); }
  JpegDecompressor(const JpegDecompressor&) = delete;
  JpegDecompressor& operator=(const JpegDecompressor&) = delete;

  jpeg_decompress_struct& Info() { return cinfo_; }
  JpegErrorTrap& Trap() { return trap_; }

 private:
  JpegErrorTrap trap_;
  jpeg_decompress_struct cinfo_{};
  JpegWorkLimit workLimit_{trap_};
};

// libjpeg's input from a SourceStream, in pieces, so a file of any length costs
// one buffer; a file that ends early gets an end marker, with the library's
// usual warning, so what was decoded up to there stays.
struct StreamInput {
  jpeg_source_mgr manager{};  // first, so libjpeg's pointer to it is a pointer to the input
  SourceStream* stream = nullptr;
  bool anyBytes = false;
  std::uint64_t bytesServed = 0;
  JOCTET buffer[65536] = {};
};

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
  // Whether the file's entropy decoding can be split from the rest of its
  // decoding (jpeg_stages.h): a single scan, Huffman-coded.
  bool stageable = false;
};

// Our reader's settings: full size, floating-point inverse DCT, fancy
// upsampling, block smoothing, and the output the layout asks for.
void ApplyDecoderSettings(jpeg_decompress_struct& cinfo, JpegRowLayout layout);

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

  // Starts decoding. With a processor to spare (or when tests ask for it), a
  // large picture has its entropy decoding done on it (jpeg_stages.h).
  void StartDecoding(SpareProcessor processor = SpareProcessor::None());
  // Passes over the next count rows; over whole rows of MCUs the library only
  // entropy-decodes them.
  void SkipRows(int count);
  // Decodes up to count rows (at most kRowsPerCall) into target; how many came.
  int ReadRows(const RowTarget& target, int count);
  // The next row ReadRows gives.
  int NextRow() const;

  // The two-stage pipeline, when the picture is decoded in stages: decoder is
  // then its pixel decoder. First, so that it goes last.
  std::unique_ptr<JpegStages, JpegStagesDeleter> stages;
  std::string path;
  std::unique_ptr<SourceStream> stream;
  std::unique_ptr<StreamInput> input;
  std::unique_ptr<JpegDecompressor> decoder;
  JpegPlan plan;
  // Where the scan's coded data starts in the file, right after its header.
  std::uint64_t scanDataOffset = 0;
  std::array<std::uint8_t, 256> greyLevels{};
};

// Opens path, reads its header and applies the read budget. Raises ImageError
// for a file that cannot be opened, a damaged header or a picture too large.
OpenedJpeg OpenJpeg(const std::string& path);

}  // namespace crovanta
