/*
 * Pushes a finished raster through a format's row writer and commits the result file last, so an
 * exception while making, writing or finishing the rows skips the commit.
 */
#include "imaging/formats/row_writer.h"

#include "imaging/files/result_file.h"

namespace crovanta {

RowLayout LayoutOf(const WorkBitmap& bitmap) {
  return {bitmap.Width(), bitmap.Height(), bitmap.Format()};
}

void WriteRows(const WorkBitmap& bitmap, RowWriter& writer) {
  for (int y = 0; y < bitmap.Height(); ++y) writer.WriteRow(bitmap.ScanLine(y));
  writer.Finish();
}

void SaveWithRowWriter(const WorkBitmap& bitmap, const std::string& path, RowWriterFactory factory) {
  ResultFile file(path);
  WriteRows(bitmap, *factory(file, LayoutOf(bitmap)));
  file.Commit();
}

}  // namespace crovanta
