// Reading BMP files: whole, or row by row for the streaming batch.
#include "imaging/formats/bmp_file.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "imaging/formats/bmp_header.h"
#include "imaging/formats/bmp_pixels.h"
#include "imaging/formats/row_source.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

// The rows of a file stored without compression or with bit-field masks, top
// row first: each is read where it is stored, so a bottom-up file is read from
// the end of its pixel data back, one stored row in memory at a time.
class BmpRowSource final : public RowSource {
 public:
  BmpRowSource(std::unique_ptr<BmpFileReader> file, const BmpHeader& header)
      : RowSource(header.width, header.height, PixelFormat::Device32),
        file_(std::move(file)),
        header_(header),
        stored_(static_cast<std::size_t>(header.RowStride())) {}

  std::size_t RowBufferBytes() const override { return std::size_t(Width()) * 4; }

  void ReadRow(std::uint8_t* row) override {
    const std::uint64_t at = header_.RowStride() * std::uint64_t(header_.StoredRow(nextRow_++));
    // The last stored row may lack its padding; the header check made sure its pixels are there.
    const std::uint64_t bytes = std::min<std::uint64_t>(header_.RowStride(), header_.pixelBytes - at);
    file_->ReadInto(header_.pixelOffset + at, stored_.data(), bytes);
    DecodeBmpRow(header_, stored_.data(), row);
  }

 private:
  std::unique_ptr<BmpFileReader> file_;
  BmpHeader header_;
  std::vector<std::uint8_t> stored_;
  int nextRow_ = 0;
};

}  // namespace

void ReadBmpFile(const std::string& path, WorkBitmap& bitmap) {
  try {
    BmpFileReader file(path);
    const BmpHeader header = ReadBmpHeader(file);
    // The raster first: a picture too large for memory is refused before its data is read.
    WorkBitmap picture;
    picture.Reset(header.width, header.height, PixelFormat::Device32, InitialPixels::Undefined);
    const std::vector<std::uint8_t> data = file.Read(header.pixelOffset, header.pixelBytes);
    if (header.IsRunLength()) {
      ExpandBmpRle(header, data, picture);
    } else {
      DecodeBmpRows(header, data, picture);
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
