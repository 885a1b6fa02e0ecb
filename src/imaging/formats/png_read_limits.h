#pragma once
// What a PNG header may claim before its picture is made: the picture and the
// decoder's rows within the read budget, and a bounded number of stored bytes,
// no more than the file's compressed data can possibly hold.
#include <cstddef>
#include <cstdint>

namespace crovanta {

struct PngClaim {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int colorType = 0;
  int bitDepth = 0;
  bool interlaced = false;
};

// The bytes the file's zlib stream must unpack to: every stored row of every
// pass, with its filter byte.
std::uint64_t PngStoredBytes(const PngClaim& claim);

// Raises "Not enough memory ..." past the read budget, "PNG image is too
// large: ..." for more stored bytes than the largest picture holds at 8 bits
// per sample with alpha, and "PNG image is not valid: the file is too short
// for its picture" when fileBytes could not hold the compressed rows even at
// deflate's highest ratio.
void CheckPngClaim(const PngClaim& claim, std::size_t fileBytes);

}  // namespace crovanta
