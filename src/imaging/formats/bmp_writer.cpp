// Writing BMP files: 24 or 32 bits, bottom-up, with a 40-byte information header.
#include "imaging/formats/bmp_file.h"

#include <array>
#include <cstdint>
#include <memory>

#include "imaging/files/result_file.h"
#include "imaging/formats/row_writer.h"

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

}  // namespace

std::unique_ptr<RowWriter> MakeBmpRowWriter(ResultFile& file, const RowLayout& layout) {
  return std::make_unique<BmpRowWriter>(file, layout);
}

void SaveBitmapFile(const WorkBitmap& bitmap, const std::string& path) {
  SaveWithRowWriter(bitmap, path, MakeBmpRowWriter);
}

}  // namespace crovanta
