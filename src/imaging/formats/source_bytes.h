#pragma once
// The whole content of a source file, for the decoders that read from memory.
#include <cstdint>
#include <string>
#include <vector>

namespace crovanta {

// Raises ImageError 'Cannot open file "<path>". <reason>' when the file cannot be read,
// and 'Not enough memory to read "<path>"' when it is too large to hold.
std::vector<std::uint8_t> ReadSourceBytes(const std::string& path);

}  // namespace crovanta
