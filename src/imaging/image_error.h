#pragma once
// The error that the image core raises for damaged files, failed writes and
// pictures too large for memory. Its text is shown to the user as it stands.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace crovanta {

class ImageError : public std::runtime_error {
 public:
  explicit ImageError(const std::string& text) : std::runtime_error(text) {}
};

// The texts that several readers and steps share, made in one place.
inline ImageError CannotOpenFileError(const std::string& path, const std::string& reason) {
  return ImageError("Cannot open file \"" + path + "\". " + reason);
}

inline ImageError SourceTooLargeError(const std::string& path) {
  return ImageError("Not enough memory to read \"" + path + "\"");
}

inline ImageError EmptyPictureError(const std::string& path) {
  return ImageError("Cannot write an empty picture to \"" + path + "\"");
}

inline ImageError PictureTooLargeError(std::int64_t width, std::int64_t height) {
  return ImageError("Not enough memory for a picture of " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels");
}

}  // namespace crovanta
