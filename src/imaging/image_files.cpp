#include "imaging/image_files.h"

#include "imaging/file_system.h"
#include "imaging/formats/bmp_file.h"
#include "imaging/formats/gif_file.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/png_file.h"

namespace crovanta {

bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == ':' || c == '/';
#else
  return c == '/';
#endif
}

std::size_t FileNameStart(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) return i;
  }
  return 0;
}

std::string FileKind(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < FileNameStart(path)) return "";
  std::string kind(path.substr(dot));
  for (char& c : kind) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return kind;
}

bool LoadImageFile(const std::string& path, WorkBitmap& bitmap, Notifier& notifier) {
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
