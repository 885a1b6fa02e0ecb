// Writing PNG result files with zlib directly: the file's layout is fixed to
// the byte (filter Sub on every row, one zlib stream, IDAT chunks of exactly
// 65535 data bytes but the last), which libpng cannot be told to produce.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/formats/png_file.h"
#include "imaging/files/result_file.h"
#include "imaging/formats/row_writer.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kIdatDataBytes = 65535;
constexpr std::uint8_t kFilterSub = 1;

void PutBigEndian32(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

void WriteChunk(ResultFile& file, const char (&type)[5], const std::uint8_t* data,
                std::size_t size) {
  std::uint8_t head[8];
  PutBigEndian32(head, static_cast<std::uint32_t>(size));
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
  for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<std::uint8_t>(type[i]);
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
  std::uint8_t tail[4];
  PutBigEndian32(tail, static_cast<std::uint32_t>(crc));
  file.Write(head, sizeof head);
  file.Write(data, size);
  file.Write(tail, sizeof tail);
}

void WriteHeaderChunk(ResultFile& file, int width, int height) {
  std::uint8_t data[13];
  PutBigEndian32(data, static_cast<std::uint32_t>(width));
  PutBigEndian32(data + 4, static_cast<std::uint32_t>(height));
  data[8] = 8;   // bits per sample
  data[9] = 2;   // true colour
  data[10] = 0;  // deflate
  data[11] = 0;  // adaptive filtering
  data[12] = 0;  // not interlaced
  WriteChunk(file, "IHDR", data, sizeof data);
}

// One raster row as red, green, blue behind the filter byte Sub: each byte
// minus the same channel of the pixel to its left.
void FilterRowSub(const std::uint8_t* pixels, int width, int bytesPerPixel, std::uint8_t* out) {
  *out++ = kFilterSub;
  std::uint8_t leftRed = 0, leftGreen = 0, leftBlue = 0;
  for (int x = 0; x < width; ++x, pixels += bytesPerPixel, out += 3) {
    const std::uint8_t blue = pixels[0], green = pixels[1], red = pixels[2];
    out[0] = static_cast<std::uint8_t>(red - leftRed);
    out[1] = static_cast<std::uint8_t>(green - leftGreen);
    out[2] = static_cast<std::uint8_t>(blue - leftBlue);
    leftRed = red, leftGreen = green, leftBlue = blue;
  }
}

// Deflates the filtered rows into one zlib stream and cuts it into IDAT chunks.
class IdatStream {
 public:
  explicit IdatStream(ResultFile& file) : file_(file), chunk_(kIdatDataBytes) {
    if (deflateInit2(&zlib_, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw ImageError("Not enough memory to write a PNG image");
    }
    zlib_.next_out = chunk_.data();
    zlib_.avail_out = static_cast<uInt>(chunk_.size());
  }
  ~IdatStream() { deflateEnd(&zlib_); }
  IdatStream(const IdatStream&) = delete;
  IdatStream& operator=(const IdatStream&) = delete;

  void Add(std::uint8_t* data, std::size_t size) {
    zlib_.next_in = data;
    zlib_.avail_in = static_cast<uInt>(size);
    while (zlib_.avail_in > 0) Deflate(Z_NO_FLUSH);
  }

  void Finish() {
    while (Deflate(Z_FINISH) != Z_STREAM_END) {
    }
    // The last chunk holds the remainder, 1 to 65535 bytes.
    WriteChunk(file_, "IDAT", chunk_.data(), chunk_.size() - zlib_.avail_out);
  }

 private:
  int Deflate(int flush) {
    // A full chunk is written only when more output is coming, so the stream
    // never ends with an empty IDAT.
    if (zlib_.avail_out == 0) {
      WriteChunk(file_, "IDAT", chunk_.data(), chunk_.size());
      zlib_.next_out = chunk_.data();
      zlib_.avail_out = static_cast<uInt>(chunk_.size());
    }
    const int status = deflate(&zlib_, flush);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      throw ImageError("PNG compression failed");
    }
    return status;
  }

  ResultFile& file_;
  std::vector<std::uint8_t> chunk_;
  z_stream zlib_{};
};

// Signature and header first, then each row filtered and deflated as it comes.
class PngRowWriter final : public RowWriter {
 public:
  PngRowWriter(ResultFile& file, const RowLayout& layout)
      : file_(file),
        width_(layout.width),
        bytesPerPixel_(BytesPerPixel(layout.format)),
        filtered_(1 + std::size_t(layout.width) * 3) {
    file_.Write(kPngSignature.data(), kPngSignature.size());
    WriteHeaderChunk(file_, layout.width, layout.height);
    idat_ = std::make_unique<IdatStream>(file_);
  }

  void WriteRow(const std::uint8_t* row) override {
    FilterRowSub(row, width_, bytesPerPixel_, filtered_.data());
    idat_->Add(filtered_.data(), filtered_.size());
  }

  void Finish() override {
    idat_->Finish();
    WriteChunk(file_, "IEND", nullptr, 0);
  }

 private:
  ResultFile& file_;
  int width_;
  int bytesPerPixel_;
  std::vector<std::uint8_t> filtered_;
  std::unique_ptr<IdatStream> idat_;
};

}  // namespace

std::unique_ptr<RowWriter> MakePngRowWriter(ResultFile& file, const RowLayout& layout) {
  return std::make_unique<PngRowWriter>(file, layout);
}

void SavePngFile(const WorkBitmap& bitmap, const std::string& path) {
  if (bitmap.IsEmpty()) throw EmptyPictureError(path);
  SaveWithRowWriter(bitmap, path, MakePngRowWriter);
}

}  // namespace crovanta
