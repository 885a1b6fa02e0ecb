#include "imaging/formats/bmp_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "imaging/formats/bmp_header.h"
#include "imaging/formats/bmp_pixels.h"
#include "imaging/files/result_file.h"
#include "imaging/formats/row_source.h"
#include "imaging/formats/row_writer.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

constexpr std::uint32_t kWrittenHeadersSize = 14 + 40;
// The largest raster fits the 32-bit size fields of a BMP file.
static_assert(WorkBitmap::kMaxPixels * 4 + kWrittenHeadersSize < (std::int64_t{1} << 32));

void PutU16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::uint8_t* at, std::uint32_t value) {
  PutU16(at, value & 0xFFFF);
  PutU16(at + 2, value >> 16);
}

std::array<std::uint8_t, kWrittenHeadersSize> WrittenHeaders(const RowLayout& layout,
                                                             std::uint32_t imageSize) {
  std::array<std::uint8_t, kWrittenHeadersSize> bytes{};
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutU32(&bytes[2], kWrittenHeadersSize + imageSize);
  PutU32(&bytes[10], kWrittenHeadersSize);  // pixel data right after the headers
  std::uint8_t* info = &bytes[14];
  PutU32(info, 40);
  PutU32(info + 4, static_cast<std::uint32_t>(layout.width));
  PutU32(info + 8, static_cast<std::uint32_t>(layout.height));  // positive: bottom-up
  PutU16(info + 12, 1);                                          // planes
  PutU16(info + 14, static_cast<std::uint32_t>(BytesPerPixel(layout.format) * 8));
  PutU32(info + 20, imageSize);  // compression, resolutions and colour counts stay 0
  return bytes;
}

// The file stores its rows bottom-up while they arrive top row first: the size
// of every row is known, so each goes straight to its place in the file.
class BmpRowWriter final : public RowWriter {
 public:
  BmpRowWriter(ResultFile& file, const RowLayout& layout)
      : file_(file),
        height_(layout.height),
        rowBytes_(std::size_t(layout.width) * std::size_t(BytesPerPixel(layout.format))),
        padding_((4 - rowBytes_ % 4) % 4) {
    const auto imageSize = static_cast<std::uint32_t>((rowBytes_ + padding_) * std::size_t(height_));
    const auto headers = WrittenHeaders(layout, imageSize);
    file_.Write(headers.data(), headers.size());
  }

  void WriteRow(const std::uint8_t* row) override {
    const int y = nextRow_++;
    if (rowBytes_ == 0) return;
    const std::uint64_t offset =
        kWrittenHeadersSize + std::uint64_t(rowBytes_ + padding_) * std::uint64_t(height_ - 1 - y);
    file_.Seek(offset);
    const std::uint8_t zeros[4] = {};
    file_.Write(row, rowBytes_);
    file_.Write(zeros, padding_);
  }

  void Finish() override {}

 private:
  ResultFile& file_;
  int height_;
  std::size_t rowBytes_;
  std::size_t padding_;
  int nextRow_ = 0;
};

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

std::unique_ptr<RowWriter> MakeBmpRowWriter(ResultFile& file, const RowLayout& layout) {
  return std::make_unique<BmpRowWriter>(file, layout);
}

void SaveBitmapFile(const WorkBitmap& bitmap, const std::string& path) {
  SaveWithRowWriter(bitmap, path, MakeBmpRowWriter);
}

}  // namespace crovanta
