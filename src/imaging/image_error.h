#pragma once
// The error that the image core raises for damaged files, failed writes and
// pictures too large for memory. Its text is shown to the user as it stands.
#include <stdexcept>
#include <string>

namespace crovanta {

class ImageError : public std::runtime_error {
 public:
  explicit ImageError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace crovanta
