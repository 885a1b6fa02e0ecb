#pragma once
// WorkBitmap: the in-memory raster every step of the image core works on.
//
// Two pixel formats exist. The device format has 4 bytes per pixel (blue,
// green, red and a fourth byte that carries nothing, 0 in a fresh raster); the
// 24-bit format has 3 (blue, green, red). Rows are padded to a multiple of
// 4 bytes, as in a BMP file; the bytes behind a row's last pixel are no pixel's
// and start out 0, so rows written out byte for byte are the same every time.
// Callers reach rows through ScanLine() and RowStride(), the signed distance
// from one row to the next, and never assume the storage direction.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace crovanta {

enum class PixelFormat { Device32, Bgr24 };

// How a raster's pixels start out when it is given a size.
enum class InitialPixels {
  White,      // every pixel white: the look of a freshly sized bitmap
  Undefined,  // the caller overwrites every pixel itself (decoders, scalers); row padding is 0
};

// How much storage a raster gets when it is given a size.
enum class StorageRoom {
  Exact,            // its own pixels only
  ForDeviceFormat,  // enough for the same size in the device format, so that a 24-bit
                    // raster becomes one in place; pages never touched take no memory
};

int BytesPerPixel(PixelFormat format);

// A read-only window onto rows of pixels; what the scaler and the writers take.
struct ConstPixelView {
  const std::uint8_t* firstRow = nullptr;
  std::ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::Device32;

  const std::uint8_t* Row(int y) const { return firstRow + stride * y; }
  // The inner rectangle at (left, top) of the given size; the caller keeps it inside.
  ConstPixelView Sub(int left, int top, int subWidth, int subHeight) const;
};

class WorkBitmap {
 public:
  // Bounds on what one raster may hold. A larger picture is an ImageError, not
  // an allocation the system might kill us for: 2^28 pixels is 1 GiB at 4
  // bytes per pixel, and no side may pass 2^20 pixels.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // Fuzzing looks for faults, not at the cost of large pictures, which the
  // benchmarks measure: a small bound keeps every input quick. A quarter of a
  // megapixel (1 MiB) still lets every decoder path run; clearing pictures of
  // 4 megapixels was most of a fuzzing run's time.
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 18;
#else
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;
#endif
  static constexpr int kMaxSide = 1 << 20;

  WorkBitmap();
  ~WorkBitmap();
  WorkBitmap(WorkBitmap&& other) noexcept;
  WorkBitmap& operator=(WorkBitmap&& other) noexcept;
  // Copies are explicit (Assign), never accidental.
  WorkBitmap(const WorkBitmap&) = delete;
  WorkBitmap& operator=(const WorkBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }
  PixelFormat Format() const { return format_; }
  int BytesPerPixel() const;

  // Setting a side keeps the pixels that still fit and makes new ones white;
  // a fresh bitmap given a width and then a height is a white device-format raster.
  void SetWidth(int width);
  void SetHeight(int height);
  // Replaces the raster with one of the given size and format.
  void Reset(int width, int height, PixelFormat format, InitialPixels initial,
             StorageRoom room = StorageRoom::Exact);

  // Converts the pixels to the given format (the fourth byte is dropped, or added as 0).
  // A 24-bit raster becomes a device-format one within its present storage when
  // that has room (HasRoomFor); every other change makes a new raster.
  void SetFormat(PixelFormat format);
  bool HasRoomFor(PixelFormat format) const;
  // The bytes of pixel storage the raster holds, and what Reset gives a raster of that size.
  std::size_t StorageBytes() const { return storageBytes_; }
  static std::size_t StorageBytesFor(int width, int height, PixelFormat format, StorageRoom room);
  // Keeps only the inner rectangle at (left, top) of the given size, which the
  // caller keeps inside, by moving its rows within the present storage.
  void CutInPlace(int left, int top, int width, int height);
  // Becomes a copy of other: size, format and pixels.
  void Assign(const WorkBitmap& other);
  // Draws picture with its top-left corner at (x, y), at its own size, clipped
  // to this raster. Pixels are copied as opaque; between two device-format
  // rasters all four bytes are copied.
  void Draw(int x, int y, const WorkBitmap& picture);
  void Draw(int x, int y, const ConstPixelView& picture);

  std::uint8_t* ScanLine(int y) { return data_.get() + stride_ * y; }
  const std::uint8_t* ScanLine(int y) const { return data_.get() + stride_ * y; }
  std::ptrdiff_t RowStride() const { return stride_; }
  ConstPixelView View() const;

 private:
  // Pixel storage, aligned for the system's large pages when it is large.
  struct PixelBufferFree {
    std::size_t alignment;
    void operator()(std::uint8_t* pixels) const;
  };
  using PixelBuffer = std::unique_ptr<std::uint8_t[], PixelBufferFree>;
  static PixelBuffer AllocatePixels(std::size_t bytes);

  void Resize(int width, int height, PixelFormat format, InitialPixels initial, bool keepPixels,
              StorageRoom room);
  void ExpandToDeviceFormatInPlace();
  void TakeRaster(WorkBitmap& other) noexcept;

  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::Device32;
  std::ptrdiff_t stride_ = 0;
  std::size_t storageBytes_ = 0;
  PixelBuffer data_;
};

// Raises the ImageError of a raster too large for the bounds above (or a side below 0).
void CheckRasterSize(int width, int height);

// Copies width pixels from one row to another, converting between the formats
// (the fourth byte is dropped, or added as 0).
void CopyPixels(std::uint8_t* dst, PixelFormat dstFormat, const std::uint8_t* src,
                PixelFormat srcFormat, int width);

// Block copy of a width x height rectangle at (srcX, srcY) of src to (dstX, dstY)
// of dst, clipped to both rasters, converting between the two formats.
void BitBlt(WorkBitmap& dst, int dstX, int dstY, int width, int height,
            const ConstPixelView& src, int srcX, int srcY);

}  // namespace crovanta
