#pragma once
// One libjpeg decoder on one JPEG file, fed from the file in pieces, with the
// reader's settings, error trap, work limit and read budget: what the
// whole-picture read, the row source and each band of a banded decode start from.
// The file is opened once; the further decoders of a parallel decode are its
// twins, which read the header the first decoder read, kept in memory, and
// the rest from the same open file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/formats/decode_policy.h"
#include "imaging/formats/jpeg_error_trap.h"
#include "imaging/formats/jpeg_read_limits.h"
#include "imaging/formats/read_budget.h"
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
// A twin's header comes from memory first (prefix), then the stream follows
// where that header ended in the file.
struct StreamInput {
  jpeg_source_mgr manager{};  // first, so libjpeg's pointer to it is a pointer to the input
  SourceStream* stream = nullptr;
  const std::vector<JOCTET>* prefix = nullptr;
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
  // Rows of MCUs in the picture.
  int imcuRowsInPicture = 0;
  // Whether bands decoded apart join into exactly the one-band picture (see
  // CanDecodeInBands in jpeg_decoder.cpp).
  bool bandable = false;
  // Whether the file's entropy decoding can be split from the rest of its
  // decoding (jpeg_stages.h): a single scan, Huffman-coded, of 8-bit samples.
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

// The header the file's first decoder read, up to its scan's coded data, and
// what that decoder made of it: every further decoder of the read starts from
// these bytes and must make the same of them.
struct KeptJpegHeader {
  std::vector<JOCTET> bytes;
  std::vector<long> frame;  // FrameSignature of the first decoder
};

// What a decoder that read a header took from it that the picture's pixels
// depend on: sizes, sampling, colour space, quantisation tables and, with
// entropyTables, the Huffman tables and restart interval the scan is coded with.
std::vector<long> FrameSignature(const jpeg_decompress_struct& cinfo, bool entropyTables);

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

  // Takes bytes more of the read budget for this read, on top of what it
  // holds (the shared budget of the calling thread, when it has one); false,
  // with nothing taken, when the read would pass the budget.
  bool TakeFromBudget(std::int64_t bytes);
  // The first decoder's header, kept once (its bytes taken from the budget);
  // nullptr when it cannot be (too long, no room, the file gives fewer bytes).
  // Before the first decoder starts or while it is still the file's own.
  const KeptJpegHeader* KeepHeader();
  // A decoder of its own on the same open file, having read the kept header,
  // with the first decoder's plan, settings and memory limit; nullptr when
  // there is no kept header or the twin makes anything else of it.
  std::unique_ptr<OpenedJpeg> Twin() const;

 private:
  void FallBackToOneDecoder(int rowsDone);

 public:
  // The two-stage pipeline, when the picture is decoded in stages: decoder is
  // then its pixel decoder. First, so that it goes last.
  std::unique_ptr<JpegStages, JpegStagesDeleter> stages;
  std::string path;
  // How this read decodes: its twins follow the same policy.
  DecodePolicy policy;
  std::unique_ptr<SourceStream> stream;
  std::unique_ptr<StreamInput> input;
  std::unique_ptr<JpegDecompressor> decoder;
  JpegPlan plan;
  // Where the scan's coded data starts in the file, right after its header.
  std::uint64_t scanDataOffset = 0;
  std::array<std::uint8_t, 256> greyLevels{};
  // What this read has taken of the read budget, and what each of its
  // decoders may allocate on its own.
  ReadNeed need;
  std::int64_t decoderMemoryLimit = 0;
  std::shared_ptr<const KeptJpegHeader> keptHeader;
  // Whether StartDecoding may decode in stages: not for twins.
  bool mayStage = true;
};

// Opens path, reads its header and applies the read budget. Raises ImageError
// for a file that cannot be opened, a damaged header or a picture too large.
OpenedJpeg OpenJpeg(const std::string& path, const DecodePolicy& policy = {});
// The same from a source opened already; path names it in messages.
OpenedJpeg OpenJpeg(SourceStream source, const std::string& path, const DecodePolicy& policy = {});

// The whole picture of an opened file into the empty bitmap (ReadJpegFile).
void ReadJpegFile(OpenedJpeg jpeg, WorkBitmap& bitmap);

}  // namespace crovanta
