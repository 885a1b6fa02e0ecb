#pragma once
// Result files are written one row at a time, top row first: the whole-picture
// writers hand over the rows of a finished raster, the streaming batch path each
// row as the scaler makes it. Both therefore write the very same bytes.
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/work_bitmap.h"

namespace crovanta {

class ResultFile;

// The rows a writer is given: their count, width and pixel format.
struct RowLayout {
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::Device32;
};

class RowWriter {
 public:
  virtual ~RowWriter() = default;
  // The next row, top row first: layout.width pixels of layout.format.
  virtual void WriteRow(const std::uint8_t* row) = 0;
  // After the last row; the caller then commits the result file.
  virtual void Finish() = 0;
};

// The writers of each format, writing into file (which they do not commit).
std::unique_ptr<RowWriter> MakeBmpRowWriter(ResultFile& file, const RowLayout& layout);
std::unique_ptr<RowWriter> MakePngRowWriter(ResultFile& file, const RowLayout& layout);
std::unique_ptr<RowWriter> MakeJpegRowWriter(ResultFile& file, const RowLayout& layout);

using RowWriterFactory = std::unique_ptr<RowWriter> (*)(ResultFile&, const RowLayout&);

RowLayout LayoutOf(const WorkBitmap& bitmap);
// Hands every row of bitmap to writer, top row first, and finishes it.
void WriteRows(const WorkBitmap& bitmap, RowWriter& writer);
// A whole raster written at path with one of the writers above, replacing a
// file of that name only once it is complete.
void SaveWithRowWriter(const WorkBitmap& bitmap, const std::string& path, RowWriterFactory factory);

}  // namespace crovanta
