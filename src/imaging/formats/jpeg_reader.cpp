// Reading JPEG files: libjpeg-turbo decodes at full size with the floating-point
// inverse DCT, fancy upsampling and block smoothing, straight into the rows of
// the bitmap; greyscale goes through the library's 236-level quantiser, and
// CMYK is turned into colours by our own rule. A large picture uses the
// processors that are idle: its entropy decoding runs on one of its own
// (jpeg_stages.h), and lower bands are split off on further ones (jpeg_bands.h).
#include <algorithm>
#include <memory>
#include <optional>

#include "imaging/formats/jpeg_bands.h"
#include "imaging/formats/jpeg_decoder.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/jpeg_stages.h"
#include "imaging/formats/read_budget.h"
#include "imaging/formats/row_source.h"

namespace crovanta {
namespace {

// The caller's processor, and the entropy decoder's when it has one.
int ProcessorsAtWork(const OpenedJpeg& jpeg) { return jpeg.stages ? 2 : 1; }

// The top band comes from the file's first decoder, one row a call; the rows
// of the lower bands are copied from where their decoders keep them.
class JpegRowSource final : public RowSource {
 public:
  explicit JpegRowSource(OpenedJpeg jpeg)
      : RowSource(jpeg.plan.width, jpeg.plan.height, RowFormat(jpeg.plan.layout)),
        jpeg_(std::move(jpeg)) {}

  std::size_t RowBufferBytes() const override { return std::size_t(jpeg_.plan.width) * 4; }
  bool MayUseIdleProcessors() const override {
    return WorthDecodingInStages(jpeg_.plan, jpeg_.policy) || WorthDecodingInBands(jpeg_.plan, jpeg_.policy);
  }

  void ReadRow(std::uint8_t* row) override {
    if (nextRow_ == 0) Start();
    const int y = nextRow_++;
    if (bands_ && y >= bands_->SplitTopBand(y)) {
      bands_->CopyRow(y, row);
      return;
    }
    jpeg_.ReadRows(RowTarget{row, 0}, 1);
  }

 private:
  void Start() {
    jpeg_.StartDecoding(ProcessorForStages(jpeg_.plan, jpeg_.policy));
    if (jpeg_.plan.bandable) bands_.emplace(jpeg_, RowTarget{}, ProcessorsAtWork(jpeg_));
  }

  OpenedJpeg jpeg_;
  std::optional<JpegBands> bands_;
  int nextRow_ = 0;
};

}  // namespace

void ReadJpegFile(const std::string& path, WorkBitmap& bitmap) { ReadJpegFile(OpenJpeg(path), bitmap); }

void ReadJpegFile(const std::string& path, WorkBitmap& bitmap, const DecodePolicy& policy) {
  ReadJpegFile(OpenJpeg(path, policy), bitmap);
}

// The decoders write straight into the bitmap's rows, many rows a call.
void ReadJpegFile(OpenedJpeg jpeg, WorkBitmap& bitmap) {
  const JpegPlan& plan = jpeg.plan;
  // The decoder writes every pixel, so no white fill is needed first. Colour
  // pictures are read at 24 bits, what the scaler reads fastest, with room to
  // become the device format in place when a result of the same size needs it.
  WorkBitmap picture;
  if (plan.layout == JpegRowLayout::Bgr) {
    MakeReadRaster(picture, plan.width, plan.height, PixelFormat::Bgr24, InitialPixels::Undefined,
                   StorageRoom::ForDeviceFormat);
  } else {
    MakeReadRaster(picture, plan.width, plan.height, PixelFormat::Device32, InitialPixels::Undefined);
  }
  jpeg.StartDecoding(ProcessorForStages(plan, jpeg.policy));
  std::optional<JpegBands> bands;
  if (plan.bandable) {
    bands.emplace(jpeg, RowTarget{picture.ScanLine(0), picture.RowStride()}, ProcessorsAtWork(jpeg));
  }
  int topEnd = plan.height;
  for (int next = 0; next < topEnd; next = jpeg.NextRow()) {
    if (bands) topEnd = bands->SplitTopBand(next);
    if (next >= topEnd) break;
    jpeg.ReadRows(RowTarget{picture.ScanLine(next), picture.RowStride()},
                  std::min(kRowsPerCall, topEnd - next));
  }
  if (bands) bands->AwaitAll();
  // The trailer after the last row is not read: the picture is complete.
  bitmap = std::move(picture);
}

std::unique_ptr<RowSource> OpenJpegRowSource(const std::string& path) {
  return std::make_unique<JpegRowSource>(OpenJpeg(path));
}

std::unique_ptr<RowSource> OpenJpegRowSource(const std::string& path, const DecodePolicy& policy) {
  return std::make_unique<JpegRowSource>(OpenJpeg(path, policy));
}

}  // namespace crovanta
