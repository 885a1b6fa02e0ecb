#pragma once
// Which reader takes a source file, chosen by its kind (extension).
#include <memory>
#include <string>

#include "imaging/formats/row_source.h"
#include "imaging/notifier.h"
#include "imaging/work_bitmap.h"

namespace crovanta {

struct FileKindEntry;

// Fills the fresh, empty bitmap with the picture of the file at path. False,
// untouched and silent when path names no existing file; false after the
// message "File type not supported: "<path>"" for a kind no reader takes.
// A damaged file raises the reader's ImageError.
bool LoadImageFile(const std::string& path, WorkBitmap& bitmap, Notifier& notifier);
// The same for a file known to exist whose kind was looked up already (none:
// the kind is not supported).
bool ReadImageOfKind(const FileKindEntry* kind, const std::string& path, WorkBitmap& bitmap,
                     Notifier& notifier);

// The rows of the file at path, in order, by the row source its kind names;
// nothing when the kind, or this file, cannot give them in order. Raises
// ImageError for a file that cannot be opened or whose header is damaged.
std::unique_ptr<RowSource> OpenRowSource(const std::string& path);

}  // namespace crovanta
