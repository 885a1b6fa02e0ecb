#include "imaging/formats/read_budget.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "imaging/image_error.h"

namespace crovanta {
namespace {

struct BudgetInUse {
  std::mutex mutex;
  std::condition_variable released;
  std::int64_t bytes = 0;
};

BudgetInUse& InUse() {
  static BudgetInUse inUse;
  return inUse;
}

thread_local SharedReadBudget* tCurrentShare = nullptr;

}  // namespace

SharedReadBudget::SharedReadBudget() : outer_(tCurrentShare) { tCurrentShare = this; }

SharedReadBudget::~SharedReadBudget() {
  tCurrentShare = outer_;
  Hold(0);
}

// Room grows by giving back what is held and waiting for the whole need; a
// need that the room held already covers costs nothing.
void SharedReadBudget::Hold(std::int64_t bytes) {
  if (bytes != 0 && bytes <= held_) return;
  BudgetInUse& inUse = InUse();
  std::unique_lock<std::mutex> lock(inUse.mutex);
  inUse.bytes -= held_;
  held_ = 0;
  inUse.released.notify_all();
  if (bytes == 0) return;
  inUse.released.wait(lock, [&] { return inUse.bytes == 0 || inUse.bytes + bytes <= kReadBudgetBytes; });
  inUse.bytes += bytes;
  held_ = bytes;
}

std::int64_t DevicePictureBytes(int width, int height) {
  return std::int64_t{std::max(width, 0)} * std::max(height, 0) * 4;
}

void RequireReadBudget(int width, int height, const ReadNeed& need) {
  if (need.pictureBytes + need.decoderBytes > kReadBudgetBytes) {
    throw PictureTooLargeError(width, height);
  }
  if (tCurrentShare) tCurrentShare->Hold(need.pictureBytes + need.decoderBytes);
}

std::int64_t DecoderAllowance(const ReadNeed& need) {
  return std::max<std::int64_t>(kReadBudgetBytes - need.pictureBytes, 0);
}

}  // namespace crovanta
