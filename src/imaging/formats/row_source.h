#pragma once
// A source picture handed over one row at a time, top row first, for the
// batch's streaming path: only a few rows of a camera-sized picture are ever
// held. A format that can give its rows in order has a row source, and its
// whole-picture reader is that same row source drained into the bitmap.
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/work_bitmap.h"

namespace crovanta {

class RowSource {
 public:
  virtual ~RowSource() = default;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The pixel format of the rows: what the whole-picture reader's raster holds.
  PixelFormat Format() const { return format_; }
  // Bytes a row buffer needs; the decoder may use all of them while it works.
  virtual std::size_t RowBufferBytes() const = 0;
  // Decodes the next row into row. Raises ImageError for a damaged file.
  virtual void ReadRow(std::uint8_t* row) = 0;
  // Whether the source may decode parts of the picture on idle processors
  // itself, so a thread of the reader's own would only compete with them.
  virtual bool MayUseIdleProcessors() const { return false; }

 protected:
  RowSource(int width, int height, PixelFormat format)
      : width_(width), height_(height), format_(format) {}

 private:
  int width_;
  int height_;
  PixelFormat format_;
};

// A whole-picture read of a file whose rows come in order: every row of the
// source, top first, into the picture's rows (made at the source's size and
// row format).
inline void DrainInto(RowSource& rows, WorkBitmap& picture) {
  for (int y = 0; y < picture.Height(); ++y) rows.ReadRow(picture.ScanLine(y));
}

// How the rows of the file at a path are opened (one of the functions below).
using RowSourceOpener = std::unique_ptr<RowSource> (*)(const std::string& path);

// The row sources of the formats, each with the header checks and read limits
// of its whole-picture reader; nothing for a file that cannot give its rows in
// order (an interlaced PNG, a run-length BMP, a GIF whose first frame is
// interlaced or does not cover its screen). They raise ImageError for a file
// they cannot open or whose header is damaged.
std::unique_ptr<RowSource> OpenJpegRowSource(const std::string& path);
std::unique_ptr<RowSource> OpenPngRowSource(const std::string& path);
std::unique_ptr<RowSource> OpenBmpRowSource(const std::string& path);
std::unique_ptr<RowSource> OpenGifRowSource(const std::string& path);

}  // namespace crovanta
