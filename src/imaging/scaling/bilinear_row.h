#pragma once
// One destination row of the bilinear scaler (resample_bilinear.cpp runs the
// rows). The plain loop serves every machine; where the processor has AVX2,
// a vector loop fills most of the row with the very same arithmetic.
#include <cstdint>
#include <vector>

namespace crovanta::bilinear {

constexpr std::uint32_t kOne = 65536;  // 1.0 in 16.16 fixed point

// Where each destination column reads the source, worked out once per picture:
// the byte offsets of its left and right source pixels within a row, and the
// fraction between them. Kept as separate arrays so that the vector loop takes
// eight columns' fractions in one load. (The weights depend on the row as well,
// so each row works them out again.)
struct SourceColumns {
  std::vector<std::uint32_t> leftOffset;
  std::vector<std::uint32_t> rightOffset;
  std::vector<std::uint32_t> fraction;
  // How many 64-byte lines of each source row the vector loop asks ahead for
  // per eight columns: enough to cover the bytes that eight columns step over.
  int prefetchLines = 1;
};

// The two source rows around one destination row and the fraction between them.
struct SourceRows {
  const std::uint8_t* upper;
  const std::uint8_t* lower;
  std::uint32_t fraction;
};

// MulDiv(fraction, weight, 65536) for fraction < 65536 and weight <= 65536:
// the sum stays below 2^32, and dividing by 65536 is the shift.
inline std::uint32_t ScaleWeight(std::uint32_t fraction, std::uint32_t weight) {
  return (fraction * weight + kOne / 2) >> 16;
}

// Destination pixels [first, last) of one row; out points at the row's pixel 0.
template <int kSourceBytesPerPixel>
void BlendPixels(const SourceRows& rows, const SourceColumns& columns, int first, int last,
                 std::uint8_t* out) {
  const std::uint32_t upperWeight = kOne - rows.fraction;
  const std::uint32_t lowerWeight = rows.fraction + 1;  // the weights add up to 65537
  for (int x = first; x < last; ++x) {
    const std::uint32_t fraction = columns.fraction[x];
    const std::uint32_t w01 = ScaleWeight(fraction, upperWeight);
    const std::uint32_t w00 = upperWeight - w01;
    const std::uint32_t w11 = ScaleWeight(fraction, lowerWeight);
    const std::uint32_t w10 = lowerWeight - w11;
    const std::uint8_t* u0 = rows.upper + columns.leftOffset[x];
    const std::uint8_t* u1 = rows.upper + columns.rightOffset[x];
    const std::uint8_t* l0 = rows.lower + columns.leftOffset[x];
    const std::uint8_t* l1 = rows.lower + columns.rightOffset[x];
    std::uint8_t* pixel = out + 3 * x;
    for (int c = 0; c < 3; ++c) {
      pixel[c] = std::uint8_t((u0[c] * w00 + u1[c] * w01 + l0[c] * w10 + l1[c] * w11) >> 16);
    }
  }
}

// Whether this processor has the vector loop.
bool ProcessorHasVectorLoop();

// Whether rows use the vector loop: where the processor has it, unless a
// ScopedPlainLoop is alive.
bool VectorLoopInUse();

// While one exists, every row takes the plain loop, so that tests hold the
// plain loop to the same results on a machine that has the vector loop.
class ScopedPlainLoop {
 public:
  ScopedPlainLoop();
  ~ScopedPlainLoop();
  ScopedPlainLoop(const ScopedPlainLoop&) = delete;
  ScopedPlainLoop& operator=(const ScopedPlainLoop&) = delete;
};

// Fills a leading part of destination pixels [first, last) with the vector
// loop and returns where it stopped; the plain loop does the rest. It writes
// no byte outside those pixels. Call only when VectorLoopInUse(), only for
// columns whose right source pixel is the left one's neighbour (the loop reads
// the two as one pair), and for 24-bit sources only from a column whose left
// pixel is not the row's first (the loop reads the two bytes before a pair).
template <int kSourceBytesPerPixel>
int BlendPixelsVector(const SourceRows& rows, const SourceColumns& columns, int first, int last,
                      std::uint8_t* out);

}  // namespace crovanta::bilinear
