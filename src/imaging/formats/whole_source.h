#pragma once
// The bytes of a source file whose decoder takes the file in one piece.
#include <cstdint>
#include <string>
#include <vector>

namespace crovanta {

// The whole file at path, opened once. Raises the ImageError of a file that
// cannot be opened, and "Not enough memory to read ..." for a file larger
// than the read budget.
std::vector<std::uint8_t> ReadWholeSource(const std::string& path);

}  // namespace crovanta
