#include "imaging/work_bitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "imaging/image_error.h"
#include "imaging/files/large_pages.h"

namespace crovanta {
namespace {

std::ptrdiff_t PaddedRowBytes(int width, PixelFormat format) {
  const std::ptrdiff_t bytes = std::ptrdiff_t{width} * BytesPerPixel(format);
  return (bytes + 3) & ~std::ptrdiff_t{3};
}

}  // namespace

void CheckRasterSize(int width, int height) {
  if (width < 0 || height < 0) {
    throw ImageError("Invalid picture size " + std::to_string(width) + " x " +
                     std::to_string(height));
  }
  if (width > WorkBitmap::kMaxSide || height > WorkBitmap::kMaxSide ||
      std::int64_t{width} * height > WorkBitmap::kMaxPixels) {
    throw PictureTooLargeError(width, height);
  }
}

namespace {

void FillRowWhite(std::uint8_t* row, int width, PixelFormat format) {
  if (format == PixelFormat::Bgr24) {
    std::memset(row, 0xFF, std::size_t(width) * 3);
    return;
  }
  for (int x = 0; x < width; ++x) {
    std::uint8_t* p = row + std::ptrdiff_t{x} * 4;
    p[0] = p[1] = p[2] = 0xFF;
    p[3] = 0;
  }
}

}  // namespace

void CopyPixels(std::uint8_t* dst, PixelFormat dstFormat, const std::uint8_t* src,
                PixelFormat srcFormat, int width) {
  if (dstFormat == srcFormat) {
    std::memmove(dst, src, std::size_t(width) * BytesPerPixel(dstFormat));
  } else if (dstFormat == PixelFormat::Bgr24) {
    for (int x = 0; x < width; ++x, dst += 3, src += 4) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    }
  } else {
    for (int x = 0; x < width; ++x, dst += 4, src += 3) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      dst[3] = 0;
    }
  }
}

namespace {

// A 24-bit row to the device format in a place apart from it, a 4-byte word
// per pixel: twice as fast as byte by byte on a camera-sized picture. The word
// read at a pixel ends one byte past it, so the last pixel goes byte by byte.
void WidenSeparateRow(std::uint8_t* dst, const std::uint8_t* src, int width) {
  int x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 1 < width; ++x) {
      std::uint32_t pixel;
      std::memcpy(&pixel, src + std::ptrdiff_t{x} * 3, 4);
      pixel &= 0x00FFFFFFu;
      std::memcpy(dst + std::ptrdiff_t{x} * 4, &pixel, 4);
    }
  }
  CopyPixels(dst + std::ptrdiff_t{x} * 4, PixelFormat::Device32, src + std::ptrdiff_t{x} * 3,
             PixelFormat::Bgr24, width - x);
}

// One 24-bit row to the device format where its new place may overlap its old
// one but never starts before it: from the last pixel backwards, each read
// before anything is written over it.
void ExpandRowBackwards(std::uint8_t* dst, const std::uint8_t* src, int width) {
  if (dst >= src + std::ptrdiff_t{width} * 3) {
    WidenSeparateRow(dst, src, width);
    return;
  }
  for (int x = width - 1; x >= 0; --x) {
    const std::uint8_t* from = src + std::ptrdiff_t{x} * 3;
    const std::uint8_t blue = from[0], green = from[1], red = from[2];
    std::uint8_t* to = dst + std::ptrdiff_t{x} * 4;
    to[0] = blue;
    to[1] = green;
    to[2] = red;
    to[3] = 0;
  }
}

bool Inside(int left, int top, int width, int height, int fullWidth, int fullHeight) {
  return left >= 0 && top >= 0 && width >= 0 && height >= 0 &&
         std::int64_t{left} + width <= fullWidth && std::int64_t{top} + height <= fullHeight;
}

}  // namespace

int BytesPerPixel(PixelFormat format) { return format == PixelFormat::Bgr24 ? 3 : 4; }

ConstPixelView ConstPixelView::Sub(int left, int top, int subWidth, int subHeight) const {
  ConstPixelView sub = *this;
  sub.firstRow = Row(top) + std::ptrdiff_t{left} * BytesPerPixel(format);
  sub.width = subWidth;
  sub.height = subHeight;
  return sub;
}

WorkBitmap::WorkBitmap() = default;
WorkBitmap::~WorkBitmap() = default;

WorkBitmap::WorkBitmap(WorkBitmap&& other) noexcept { TakeRaster(other); }

WorkBitmap& WorkBitmap::operator=(WorkBitmap&& other) noexcept {
  if (&other != this) TakeRaster(other);
  return *this;
}

void WorkBitmap::TakeRaster(WorkBitmap& other) noexcept {
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  format_ = std::exchange(other.format_, PixelFormat::Device32);
  stride_ = std::exchange(other.stride_, 0);
  storageBytes_ = std::exchange(other.storageBytes_, 0);
  data_ = std::move(other.data_);
}

int WorkBitmap::BytesPerPixel() const { return crovanta::BytesPerPixel(format_); }

void WorkBitmap::SetWidth(int width) {
  Resize(width, height_, format_, InitialPixels::White, /*keepPixels=*/true, StorageRoom::Exact);
}

void WorkBitmap::SetHeight(int height) {
  Resize(width_, height, format_, InitialPixels::White, /*keepPixels=*/true, StorageRoom::Exact);
}

void WorkBitmap::Reset(int width, int height, PixelFormat format, InitialPixels initial,
                       StorageRoom room) {
  Resize(width, height, format, initial, /*keepPixels=*/false, room);
}

void WorkBitmap::Resize(int width, int height, PixelFormat format, InitialPixels initial,
                        bool keepPixels, StorageRoom room) {
  CheckRasterSize(width, height);
  const std::ptrdiff_t stride = PaddedRowBytes(width, format);
  const std::size_t storageBytes = StorageBytesFor(width, height, format, room);
  PixelBuffer data;
  if (width > 0 && height > 0) {
    data = AllocatePixels(storageBytes);
    if (!data) throw PictureTooLargeError(width, height);
  }
  const int keptWidth = keepPixels && data_ ? std::min(width, width_) : 0;
  const int keptHeight = keepPixels && data_ ? std::min(height, height_) : 0;
  for (int y = 0; y < height && data; ++y) {
    std::uint8_t* row = data.get() + stride * y;
    const int kept = y < keptHeight ? keptWidth : 0;
    if (kept > 0) CopyPixels(row, format, ScanLine(y), format_, kept);
    const std::ptrdiff_t pixelBytes = std::ptrdiff_t{width} * crovanta::BytesPerPixel(format);
    if (initial == InitialPixels::White) {
      FillRowWhite(row + std::ptrdiff_t{kept} * crovanta::BytesPerPixel(format), width - kept,
                   format);
    }
    // The bytes behind the last pixel are 0, so files written from rows are the same every time.
    std::memset(row + pixelBytes, 0, std::size_t(stride - pixelBytes));
  }
  width_ = width;
  height_ = height;
  format_ = format;
  stride_ = stride;
  storageBytes_ = data ? storageBytes : 0;
  data_ = std::move(data);
}

std::size_t WorkBitmap::StorageBytesFor(int width, int height, PixelFormat format,
                                        StorageRoom room) {
  if (width <= 0 || height <= 0) return 0;
  const PixelFormat roomFormat =
      room == StorageRoom::ForDeviceFormat ? PixelFormat::Device32 : format;
  return std::size_t(std::max(PaddedRowBytes(width, format), PaddedRowBytes(width, roomFormat))) *
         std::size_t(height);
}

void WorkBitmap::PixelBufferFree::operator()(std::uint8_t* pixels) const {
  ::operator delete[](pixels, std::align_val_t{alignment});
}

// A camera-sized raster is written once, row by row, right after it is made;
// in 4 KiB pages the first touch of every page costs more than decoding into
// it. Large rasters therefore start on a 2 MiB boundary and ask for the
// system's large pages where it offers them.
WorkBitmap::PixelBuffer WorkBitmap::AllocatePixels(std::size_t bytes) {
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  const std::size_t alignment = bytes >= 4 * kLargePage ? kLargePage : 64;
  auto* pixels = static_cast<std::uint8_t*>(
      ::operator new[](bytes, std::align_val_t{alignment}, std::nothrow));
  if (pixels && alignment == kLargePage) AdviseLargePages(pixels, bytes);
  return PixelBuffer(pixels, PixelBufferFree{alignment});
}

void WorkBitmap::SetFormat(PixelFormat format) {
  if (format == format_) return;
  if (HasRoomFor(format)) {
    ExpandToDeviceFormatInPlace();
    return;
  }
  WorkBitmap converted;
  converted.Reset(width_, height_, format, InitialPixels::Undefined);
  if (data_) converted.Draw(0, 0, *this);
  TakeRaster(converted);
}

// Only growing to the device format is done in place; a 24-bit copy is always a new raster.
bool WorkBitmap::HasRoomFor(PixelFormat format) const {
  if (format == format_) return true;
  return format == PixelFormat::Device32 &&
         std::size_t(PaddedRowBytes(width_, format)) * std::size_t(height_) <= storageBytes_;
}

// Rows from the last one backwards: a row's new place never starts before its
// old one, and the rows before it end before it.
void WorkBitmap::ExpandToDeviceFormatInPlace() {
  const std::ptrdiff_t stride = PaddedRowBytes(width_, PixelFormat::Device32);
  for (int y = height_ - 1; y >= 0 && data_; --y) {
    ExpandRowBackwards(data_.get() + stride * y, ScanLine(y), width_);
  }
  format_ = PixelFormat::Device32;
  stride_ = stride;
}

// Rows from the first one forwards: a row's new place never lies after its old
// one, and the rows after it start after it.
void WorkBitmap::CutInPlace(int left, int top, int width, int height) {
  if (!Inside(left, top, width, height, width_, height_)) {
    throw ImageError("The rectangle to keep lies outside the picture");
  }
  const std::ptrdiff_t stride = PaddedRowBytes(width, format_);
  const std::size_t pixelBytes = std::size_t(width) * std::size_t(BytesPerPixel());
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = data_.get() + stride * y;
    const std::uint8_t* from = ScanLine(top + y) + std::ptrdiff_t{left} * BytesPerPixel();
    if (row != from) std::memmove(row, from, pixelBytes);
    std::memset(row + pixelBytes, 0, std::size_t(stride) - pixelBytes);
  }
  width_ = width;
  height_ = height;
  stride_ = stride;
}

void WorkBitmap::Assign(const WorkBitmap& other) {
  if (&other == this) return;
  Reset(other.width_, other.height_, other.format_, InitialPixels::Undefined);
  if (data_) Draw(0, 0, other);
}

void WorkBitmap::Draw(int x, int y, const WorkBitmap& picture) {
  if (!picture.IsEmpty()) Draw(x, y, picture.View());
}

void WorkBitmap::Draw(int x, int y, const ConstPixelView& picture) {
  BitBlt(*this, x, y, picture.width, picture.height, picture, 0, 0);
}

ConstPixelView WorkBitmap::View() const {
  return ConstPixelView{data_.get(), stride_, width_, height_, format_};
}

void BitBlt(WorkBitmap& dst, int dstX, int dstY, int width, int height,
            const ConstPixelView& src, int srcX, int srcY) {
  if (dst.IsEmpty() || src.firstRow == nullptr) return;
  // Clip the rectangle against the left and top edges of both rasters ...
  const int skipX = std::max({0, -dstX, -srcX});
  const int skipY = std::max({0, -dstY, -srcY});
  dstX += skipX, srcX += skipX, width -= skipX;
  dstY += skipY, srcY += skipY, height -= skipY;
  // ... then against their right and bottom edges.
  width = std::min({width, dst.Width() - dstX, src.width - srcX});
  height = std::min({height, dst.Height() - dstY, src.height - srcY});
  if (width <= 0 || height <= 0) return;
  const int dstBpp = dst.BytesPerPixel();
  const int srcBpp = BytesPerPixel(src.format);
  for (int row = 0; row < height; ++row) {
    CopyPixels(dst.ScanLine(dstY + row) + std::ptrdiff_t{dstX} * dstBpp, dst.Format(),
               src.Row(srcY + row) + std::ptrdiff_t{srcX} * srcBpp, src.format, width);
  }
}

}  // namespace crovanta
