#pragma once
// What a GIF may claim before its screen is made: the screen and the
// decoder's buffers within the read budget, and a first frame whose visible
// pixels the rest of the file can possibly hold.
#include <cstddef>

namespace crovanta {

struct GifClaim {
  int screenWidth = 0;
  int screenHeight = 0;
  bool hasFrame = false;
  int frameLeft = 0;
  int frameTop = 0;
  int frameWidth = 0;
  int frameHeight = 0;
};

// Raises "Not enough memory ..." past the read budget, and "GIF image is not
// valid: the file is too short for its picture" when bytesLeft, the file after
// the frame's descriptor, could not hold the frame's visible pixels even at
// the highest ratio LZW codes reach.
void CheckGifClaim(const GifClaim& claim, std::size_t bytesLeft);

}  // namespace crovanta
