// Reading BMP files: rows in order from where they are stored, for the whole
// read and the streaming batch alike; run-length data is expanded whole.
#include "imaging/formats/bmp_file.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "imaging/formats/bmp_header.h"
#include "imaging/formats/bmp_pixels.h"
#include "imaging/formats/read_budget.h"
#include "imaging/formats/row_source.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

// About this many bytes of stored rows are read at a time, so a narrow
// picture does not cost the file system a call per row.
constexpr std::uint64_t kBlockBytes = 256 * 1024;

// The rows of a file stored without compression or with bit-field masks, top
// row first: each is read where it is stored, so a bottom-up file is read from
// the end of its pixel data back, one block of stored rows in memory at a time.
class BmpRowSource final : public RowSource {
 public:
  BmpRowSource(std::unique_ptr<BmpFileReader> file, const BmpHeader& header)
      : RowSource(header.width, header.height, PixelFormat::Device32),
        file_(std::move(file)),
        header_(header),
        stride_(header.RowStride()),
        rowsPerBlock_(static_cast<int>(
            std::clamp<std::uint64_t>(kBlockBytes / stride_, 1, std::uint64_t(header.height)))),
        block_(static_cast<std::size_t>(stride_) * std::size_t(rowsPerBlock_)) {}

  std::size_t RowBufferBytes() const override { return std::size_t(Width()) * 4; }

  void ReadRow(std::uint8_t* row) override {
    const int stored = header_.StoredRow(nextRow_++);
    if (stored < blockFirst_ || stored >= blockFirst_ + blockRows_) ReadBlockFrom(stored);
    DecodeBmpRow(header_, block_.data() + stride_ * std::uint64_t(stored - blockFirst_), row);
  }

 private:
  // The stored row and those asked for after it, as far as a block reaches.
  void ReadBlockFrom(int stored) {
    const int first = header_.topDown ? stored : std::max(0, stored - rowsPerBlock_ + 1);
    const int count =
        header_.topDown ? std::min(rowsPerBlock_, header_.height - stored) : stored - first + 1;
    const std::uint64_t at = stride_ * std::uint64_t(first);
    // The last stored row may lack its padding; the header check made sure its pixels are there.
    const std::uint64_t bytes = std::min(stride_ * std::uint64_t(count), header_.pixelBytes - at);
    file_->ReadInto(header_.pixelOffset + at, block_.data(), bytes);
    blockFirst_ = first;
    blockRows_ = count;
  }

  std::unique_ptr<BmpFileReader> file_;
  BmpHeader header_;
  std::uint64_t stride_;
  int rowsPerBlock_;
  std::vector<std::uint8_t> block_;
  int blockFirst_ = 0;  // the stored rows the block holds
  int blockRows_ = 0;
  int nextRow_ = 0;
};

}  // namespace

void ReadBmpFile(const std::string& path, WorkBitmap& bitmap) {
  try {
    auto file = std::make_unique<BmpFileReader>(path);
    const BmpHeader header = ReadBmpHeader(*file);
    // The raster first: a picture too large for memory is refused before its data is read.
    WorkBitmap picture;
    MakeReadRaster(picture, header.width, header.height, PixelFormat::Device32,
                   InitialPixels::Undefined);
    if (header.IsRunLength()) {
      ExpandBmpRle(header, file->Read(header.pixelOffset, header.pixelBytes), picture);
    } else if (!picture.IsEmpty()) {
      BmpRowSource rows(std::move(file), header);
      DrainInto(rows, picture);
    }
    bitmap = std::move(picture);
  } catch (const std::bad_alloc&) {
    throw SourceTooLargeError(path);
  }
}

std::unique_ptr<RowSource> OpenBmpRowSource(const std::string& path) {
  auto file = std::make_unique<BmpFileReader>(path);
  const BmpHeader header = ReadBmpHeader(*file);
  // The bound the whole read meets when it makes its raster, before a row is allocated.
  CheckRasterSize(header.width, header.height);
  // Run-length data is stored bottom row first and each row's place in it is
  // known only once every code before it is read: that file is read whole.
  // A picture without pixels has no rows to give.
  if (header.IsRunLength() || header.width == 0 || header.height == 0) return nullptr;
  return std::make_unique<BmpRowSource>(std::move(file), header);
}

}  // namespace crovanta
