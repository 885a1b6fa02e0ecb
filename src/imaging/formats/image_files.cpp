/*
 * Picks a reader by the path's kind, then has it fill a bitmap or open a row source.
 */
#include "imaging/formats/image_files.h"

#include "imaging/formats/file_kinds.h"
#include "imaging/files/file_system.h"
#include "imaging/files/paths.h"

namespace crovanta {

bool LoadImageFile(const std::string& path, WorkBitmap& bitmap, Notifier& notifier) {
  if (!IsExistingFile(path)) return false;
  // An unknown kind arrives as null, which ReadImageOfKind turns into the message.
  return ReadImageOfKind(FileKindFor(FileKind(path)), path, bitmap, notifier);
}

bool ReadImageOfKind(const FileKindEntry* kind, const std::string& path, WorkBitmap& bitmap,
                     Notifier& notifier) {
  if (!kind) {
    notifier.ShowMessage("File type not supported: \"" + path + "\"");
    return false;
  }
  kind->read(path, bitmap);
  return true;
}

std::unique_ptr<RowSource> OpenRowSource(const std::string& path) {
  const FileKindEntry* kind = FileKindFor(FileKind(path));
  // Null without a message, unlike ReadImageOfKind: a kind may be readable whole yet have no
  // openRows.
  if (!kind || !kind->openRows) return nullptr;
  return kind->openRows(path);
}

}  // namespace crovanta
