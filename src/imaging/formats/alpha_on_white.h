#pragma once
// Transparency drawn over white, the one rule of every reader whose pixels
// carry alpha: each colour sample weighted by its alpha, white by the rest,
// rounded to nearest.
#include <cstddef>
#include <cstdint>

namespace crovanta {

inline std::uint8_t BlendOntoWhite(int sample, int alpha) {
  return static_cast<std::uint8_t>((sample * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Blue, green, red, alpha pixels become device pixels over white in place
// (their fourth byte 0).
inline void ComposeBgraOntoWhite(std::uint8_t* row, int width) {
  for (int x = 0; x < width; ++x) {
    std::uint8_t* p = row + std::ptrdiff_t{x} * 4;
    const int alpha = p[3];
    if (alpha != 255) {
      for (int c = 0; c < 3; ++c) p[c] = BlendOntoWhite(p[c], alpha);
    }
    p[3] = 0;
  }
}

}  // namespace crovanta
