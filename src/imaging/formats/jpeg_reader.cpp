// Reading JPEG files: libjpeg-turbo decodes at full size with the floating-point
// inverse DCT, fancy upsampling and block smoothing, straight into the rows of
// the bitmap; greyscale goes through the library's 236-level quantiser, and
// CMYK is turned into colours by our own rule.
#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/formats/jpeg_error_trap.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/jpeg_read_limits.h"
#include "imaging/formats/row_source.h"
#include "imaging/formats/source_stream.h"
#include "imaging/image_error.h"
#include "imaging/formats/read_budget.h"

namespace crovanta {
namespace {

constexpr int kGreyLevels = 236;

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
};

JpegRowLayout LayoutFor(J_COLOR_SPACE colorSpace) {
  switch (colorSpace) {
    case JCS_GRAYSCALE: return JpegRowLayout::GreyIndex;
    case JCS_CMYK:
    case JCS_YCCK: return JpegRowLayout::Cmyk;
    default: return JpegRowLayout::Bgr;
  }
}

void ApplyDecoderSettings(jpeg_decompress_struct& cinfo, JpegRowLayout layout) {
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1;
  cinfo.dct_method = JDCT_FLOAT;
  cinfo.do_fancy_upsampling = TRUE;
  cinfo.do_block_smoothing = TRUE;
  cinfo.buffered_image = FALSE;
  switch (layout) {
    case JpegRowLayout::Bgr:
      cinfo.out_color_space = JCS_EXT_BGR;
      break;
    case JpegRowLayout::GreyIndex:
      cinfo.out_color_space = JCS_GRAYSCALE;
      cinfo.quantize_colors = TRUE;
      cinfo.desired_number_of_colors = kGreyLevels;
      cinfo.two_pass_quantize = FALSE;
      cinfo.dither_mode = JDITHER_FS;
      break;
    case JpegRowLayout::Cmyk:
      cinfo.out_color_space = JCS_CMYK;  // YCCK is turned into CMYK by the library
      break;
  }
}

// Called inside the trapped functions below, once the decoder has its source.
void ReadHeaderAndPlan(jpeg_decompress_struct& cinfo, JpegPlan& plan) {
  jpeg_read_header(&cinfo, TRUE);
  plan.layout = LayoutFor(cinfo.jpeg_color_space);
  ApplyDecoderSettings(cinfo, plan.layout);
  jpeg_calc_output_dimensions(&cinfo);
  plan.width = static_cast<int>(cinfo.output_width);
  plan.height = static_cast<int>(cinfo.output_height);
  plan.decoderBytes = JpegDecoderBytes(cinfo);
}

// The trapped functions below hold nothing with a destructor: libjpeg's errors
// leave them through longjmp.

// Spreads a row of grey indices over the row's pixels, backwards, so each
// index is read before its pixel covers it.
void ExpandGreyRow(std::uint8_t* row, int width, const std::array<std::uint8_t, 256>& levels) {
  for (int x = width - 1; x >= 0; --x) {
    std::uint8_t* p = row + std::ptrdiff_t{x} * 4;
    p[0] = p[1] = p[2] = levels[row[x]];
    p[3] = 0;
  }
}

// Each stored c, m, y, k becomes red c·k div 255, green m·k div 255, blue y·k div 255.
void ConvertCmykRow(std::uint8_t* row, int width) {
  for (int x = 0; x < width; ++x) {
    std::uint8_t* p = row + std::ptrdiff_t{x} * 4;
    const int c = p[0], m = p[1], y = p[2], k = p[3];
    p[0] = static_cast<std::uint8_t>(y * k / 255);
    p[1] = static_cast<std::uint8_t>(m * k / 255);
    p[2] = static_cast<std::uint8_t>(c * k / 255);
    p[3] = 0;
  }
}

struct RowTarget {
  std::uint8_t* firstRow = nullptr;
  std::ptrdiff_t stride = 0;
};

void FinishRows(const JpegPlan& plan, const std::array<std::uint8_t, 256>& greyLevels,
                const RowTarget& target, int firstRow, int rowCount) {
  for (int y = firstRow; y < firstRow + rowCount; ++y) {
    std::uint8_t* row = target.firstRow + target.stride * y;
    switch (plan.layout) {
      case JpegRowLayout::Bgr: break;  // the library wrote them as they stay
      case JpegRowLayout::GreyIndex: ExpandGreyRow(row, plan.width, greyLevels); break;
      case JpegRowLayout::Cmyk: ConvertCmykRow(row, plan.width); break;
    }
  }
}

void CopyGreyLevels(const jpeg_decompress_struct& cinfo, std::array<std::uint8_t, 256>& levels) {
  if (cinfo.colormap == nullptr) return;
  for (int i = 0; i < cinfo.actual_number_of_colors && i < 256; ++i) {
    levels[i] = cinfo.colormap[0][i];
  }
}

bool StartDecodingTrapped(jpeg_decompress_struct& cinfo, JpegErrorTrap& trap, const JpegPlan& plan,
                          std::array<std::uint8_t, 256>& greyLevels) {
  if (setjmp(trap.jump)) return false;
  jpeg_start_decompress(&cinfo);
  if (plan.layout == JpegRowLayout::GreyIndex) CopyGreyLevels(cinfo, greyLevels);
  return true;
}

// Reads up to count rows (at most kRowsPerCall) from row first on; read tells how many came.
constexpr int kRowsPerCall = 16;
bool ReadRowsTrapped(jpeg_decompress_struct& cinfo, JpegErrorTrap& trap, const RowTarget& target,
                     int count, int& read) {
  if (setjmp(trap.jump)) return false;
  JSAMPROW rows[kRowsPerCall];
  for (int i = 0; i < count; ++i) rows[i] = target.firstRow + target.stride * i;
  read = static_cast<int>(jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count)));
  return true;
}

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

// Refuses a picture whose pixels and decoder buffers together pass the read
// budget, and holds libjpeg's own allocations to what the budget leaves.
void ApplyReadBudget(JpegDecompressor& decoder, const JpegPlan& plan) {
  const ReadNeed need{DevicePictureBytes(plan.width, plan.height), plan.decoderBytes};
  RequireReadBudget(plan.width, plan.height, need);
  LimitJpegMemory(decoder.Info(), DecoderAllowance(need));
}

// libjpeg's input from a SourceStream, in pieces, so a file of any length costs
// one buffer; a file that ends early gets an end marker, with the library's
// usual warning, so what was decoded up to there stays.
struct StreamInput {
  jpeg_source_mgr manager{};  // first, so libjpeg's pointer to it is a pointer to the input
  SourceStream* stream = nullptr;
  bool anyBytes = false;
  JOCTET buffer[65536] = {};
};

void InitStreamInput(j_decompress_ptr) {}
void TermStreamInput(j_decompress_ptr) {}

boolean FillStreamInput(j_decompress_ptr cinfo) {
  auto* input = reinterpret_cast<StreamInput*>(cinfo->src);
  std::size_t count = input->stream->Read(input->buffer, sizeof input->buffer);
  // An empty file is no picture at all, not one cut short.
  if (count == 0 && !input->anyBytes) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  input->anyBytes = true;
  if (count == 0) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    input->buffer[0] = 0xFF;
    input->buffer[1] = JPEG_EOI;
    count = 2;
  }
  input->manager.next_input_byte = input->buffer;
  input->manager.bytes_in_buffer = count;
  return TRUE;
}

void SkipStreamInput(j_decompress_ptr cinfo, long count) {
  auto* input = reinterpret_cast<StreamInput*>(cinfo->src);
  while (count > static_cast<long>(input->manager.bytes_in_buffer)) {
    count -= static_cast<long>(input->manager.bytes_in_buffer);
    FillStreamInput(cinfo);
  }
  if (count > 0) {
    input->manager.next_input_byte += count;
    input->manager.bytes_in_buffer -= static_cast<std::size_t>(count);
  }
}

bool ReadStreamHeaderTrapped(jpeg_decompress_struct& cinfo, JpegErrorTrap& trap, StreamInput& input,
                             JpegPlan& plan) {
  if (setjmp(trap.jump)) return false;
  input.manager.init_source = InitStreamInput;
  input.manager.fill_input_buffer = FillStreamInput;
  input.manager.skip_input_data = SkipStreamInput;
  input.manager.resync_to_restart = jpeg_resync_to_restart;
  input.manager.term_source = TermStreamInput;
  cinfo.src = &input.manager;
  ReadHeaderAndPlan(cinfo, plan);
  return true;
}

PixelFormat RowFormat(JpegRowLayout layout) {
  return layout == JpegRowLayout::Bgr ? PixelFormat::Bgr24 : PixelFormat::Device32;
}

// One decoder on one file, its header read and the read budget applied: what
// both the whole-picture read and the row source start from.
struct OpenedJpeg {
  std::unique_ptr<SourceStream> stream;
  std::unique_ptr<StreamInput> input;
  std::unique_ptr<JpegDecompressor> decoder;
  JpegPlan plan;
  std::array<std::uint8_t, 256> greyLevels{};

  void StartDecoding() {
    if (!StartDecodingTrapped(decoder->Info(), decoder->Trap(), plan, greyLevels)) {
      ThrowJpegError(decoder->Trap());
    }
  }
  // Decodes up to kRowsPerCall rows into target; how many came.
  int ReadRows(const RowTarget& target, int count) {
    int read = 0;
    if (!ReadRowsTrapped(decoder->Info(), decoder->Trap(), target, count, read)) {
      ThrowJpegError(decoder->Trap());
    }
    FinishRows(plan, greyLevels, target, 0, read);
    return read;
  }
};

OpenedJpeg OpenJpeg(const std::string& path) {
  OpenedJpeg jpeg;
  jpeg.stream = std::make_unique<SourceStream>(path);
  jpeg.input = std::make_unique<StreamInput>();
  jpeg.input->stream = jpeg.stream.get();
  jpeg.decoder = std::make_unique<JpegDecompressor>();
  if (!ReadStreamHeaderTrapped(jpeg.decoder->Info(), jpeg.decoder->Trap(), *jpeg.input,
                               jpeg.plan)) {
    ThrowJpegError(jpeg.decoder->Trap());
  }
  // The same budget for both ways of reading, so they accept and refuse the same files.
  ApplyReadBudget(*jpeg.decoder, jpeg.plan);
  return jpeg;
}

class JpegRowSource final : public RowSource {
 public:
  explicit JpegRowSource(OpenedJpeg jpeg)
      : RowSource(jpeg.plan.width, jpeg.plan.height, RowFormat(jpeg.plan.layout)),
        jpeg_(std::move(jpeg)) {}

  std::size_t RowBufferBytes() const override { return std::size_t(jpeg_.plan.width) * 4; }

  void ReadRow(std::uint8_t* row) override {
    if (!started_) {
      started_ = true;
      jpeg_.StartDecoding();
    }
    jpeg_.ReadRows(RowTarget{row, 0}, 1);
  }

 private:
  OpenedJpeg jpeg_;
  bool started_ = false;
};

}  // namespace

// The row source drained into the bitmap, many rows a call.
void ReadJpegFile(const std::string& path, WorkBitmap& bitmap) {
  OpenedJpeg jpeg = OpenJpeg(path);
  const JpegPlan& plan = jpeg.plan;
  // The decoder writes every pixel, so no white fill is needed first. Colour
  // pictures are read at 24 bits, what the scaler reads fastest, with room to
  // become the device format in place when a result of the same size needs it.
  WorkBitmap picture;
  if (plan.layout == JpegRowLayout::Bgr) {
    picture.Reset(plan.width, plan.height, PixelFormat::Bgr24, InitialPixels::Undefined,
                  StorageRoom::ForDeviceFormat);
  } else {
    picture.Reset(plan.width, plan.height, PixelFormat::Device32, InitialPixels::Undefined);
  }
  jpeg.StartDecoding();
  const jpeg_decompress_struct& info = jpeg.decoder->Info();
  while (info.output_scanline < info.output_height) {
    const int first = static_cast<int>(info.output_scanline);
    jpeg.ReadRows(RowTarget{picture.ScanLine(first), picture.RowStride()},
                  std::min(kRowsPerCall, plan.height - first));
  }
  // The trailer after the last row is not read: the picture is complete.
  bitmap = std::move(picture);
}

std::unique_ptr<RowSource> OpenJpegRowSource(const std::string& path) {
  return std::make_unique<JpegRowSource>(OpenJpeg(path));
}

}  // namespace crovanta
