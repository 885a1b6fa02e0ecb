#include "imaging/formats/gif_read_limits.h"

#include <algorithm>
#include <cstdint>

#include "imaging/image_error.h"
#include "imaging/formats/read_budget.h"

namespace crovanta {
namespace {

// An LZW code of at least 2 bits stands for at most 4096 pixels, the longest
// string its table of 4096 entries can hold.
constexpr std::int64_t kMostPixelsPerByte = 4096 * 8 / 2;

std::int64_t VisibleFramePixels(const GifClaim& claim) {
  const std::int64_t columns =
      std::clamp<std::int64_t>(std::int64_t{claim.screenWidth} - claim.frameLeft, 0, claim.frameWidth);
  const std::int64_t rows =
      std::clamp<std::int64_t>(std::int64_t{claim.screenHeight} - claim.frameTop, 0, claim.frameHeight);
  return columns * rows;
}

}  // namespace

void CheckGifClaim(const GifClaim& claim, std::size_t bytesLeft) {
  // One row of the frame, and its order of rows.
  const std::int64_t decoderBytes =
      claim.hasFrame ? std::int64_t{claim.frameWidth} + std::int64_t{claim.frameHeight} * 4 : 0;
  RequireReadBudget(claim.screenWidth, claim.screenHeight,
                    ReadNeed{DevicePictureBytes(claim.screenWidth, claim.screenHeight), decoderBytes});
  if (claim.hasFrame &&
      VisibleFramePixels(claim) > static_cast<std::int64_t>(bytesLeft) * kMostPixelsPerByte) {
    throw ImageError("GIF image is not valid: the file is too short for its picture");
  }
}

}  // namespace crovanta
