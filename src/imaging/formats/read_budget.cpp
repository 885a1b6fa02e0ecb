#include "imaging/formats/read_budget.h"

#include <algorithm>

#include "imaging/image_error.h"

namespace crovanta {

std::int64_t DevicePictureBytes(int width, int height) {
  return std::int64_t{std::max(width, 0)} * std::max(height, 0) * 4;
}

void RequireReadBudget(int width, int height, const ReadNeed& need) {
  if (need.pictureBytes + need.decoderBytes > kReadBudgetBytes) {
    throw PictureTooLargeError(width, height);
  }
}

std::int64_t DecoderAllowance(const ReadNeed& need) {
  return std::max<std::int64_t>(kReadBudgetBytes - need.pictureBytes, 0);
}

}  // namespace crovanta
