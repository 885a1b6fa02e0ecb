/*
 * Chooses a reader by the kind FileKind returns and lets it fill the bitmap; an exception from the
 * reader passes through to the caller.
 */
#include "imaging/image_files.h"

#include "imaging/file_system.h"
#include "imaging/formats/bmp_file.h"
#include "imaging/formats/gif_file.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/png_file.h"
#include "imaging/paths.h"

namespace crovanta {

bool LoadImageFile(const std::string& path, WorkBitmap& bitmap, Notifier& notifier) {
  // Tested before the kind, so a missing file of an unsupported kind gives no message.
  if (!IsExistingFile(path)) return false;
  const std::string kind = FileKind(path);
  if (kind == ".bmp") {
    ReadBmpFile(path, bitmap);
  } else if (kind == ".png") {
    ReadPngFile(path, bitmap);
  } else if (kind == ".jpg" || kind == ".jpeg") {
    ReadJpegFile(path, bitmap);
  } else if (kind == ".gif") {
    ReadGifFile(path, bitmap);
  } else {
    notifier.ShowMessage("File type not supported: \"" + path + "\"");
    return false;
  }
  return true;
}

}  // namespace crovanta
