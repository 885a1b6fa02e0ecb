/*
 * Charges the memory of picture reads to one process-wide count, guarded by a mutex and a
 * condition variable. A read calls RequireReadBudget for the decoder's bytes, then MakeReadRaster
 * for the picture's; both refuse a need above the whole budget, which no waiting could satisfy,
 * before charging the thread's current share. On a thread without a share only that size check
 * applies, and nothing is counted.
 */
#include "imaging/formats/read_budget.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "imaging/image_error.h"

namespace crovanta {
namespace {

struct BudgetInUse {
  std::mutex mutex;
  std::condition_variable released;
  std::int64_t bytes = 0;
  std::int64_t peak = 0;  // for tests: the most held at once
};

BudgetInUse& InUse() {
  static BudgetInUse inUse;
  return inUse;
}

std::atomic<std::int64_t> gBudgetBytes{kReadBudgetBytes};

thread_local SharedReadBudget* tCurrentShare = nullptr;

void Refuse(int width, int height, std::int64_t bytes) {
  if (bytes > ReadBudgetBytes()) throw PictureTooLargeError(width, height);
}

}  // namespace

std::int64_t ReadBudgetBytes() { return gBudgetBytes.load(std::memory_order_relaxed); }

SharedReadBudget::SharedReadBudget(int picturesKept)
    : outer_(tCurrentShare), picturesKept_(std::max(picturesKept, 1)) {
  tCurrentShare = this;
}

// Shares on a thread form a stack through outer_, so they must end in reverse order, on the thread
// that made them.
SharedReadBudget::~SharedReadBudget() {
  tCurrentShare = outer_;
  BudgetInUse& inUse = InUse();
  const std::lock_guard<std::mutex> lock(inUse.mutex);
  inUse.bytes -= held_;
  inUse.released.notify_all();
}

SharedReadBudget* SharedReadBudget::Current() { return tCurrentShare; }

void SharedReadBudget::Take(std::int64_t bytes) {
  if (bytes > 0) GrowBy(bytes);
}

// With picturesKept_ 2, a first raster of 100 bytes needs 200 and leaves 100 set aside; a second
// of up to 100 then needs 0, as its room is already in held_.
std::int64_t SharedReadBudget::RasterNeed(std::int64_t bytes) const {
  return bytes <= setAside_ ? 0 : bytes * picturesKept_;
}

void SharedReadBudget::TakeRaster(std::int64_t bytes) {
  if (bytes <= 0) return;
  if (bytes <= setAside_) {
    setAside_ -= bytes;
    return;
  }
  GrowBy(RasterNeed(bytes));
  setAside_ = bytes * (picturesKept_ - 1);
}

// Room grows where it fits beside the others' (or when no one else holds
// any); otherwise what this thread holds is given back and the whole need
// waited for, so that no thread ever waits while it holds room.
void SharedReadBudget::GrowBy(std::int64_t bytes) {
  BudgetInUse& inUse = InUse();
  std::unique_lock<std::mutex> lock(inUse.mutex);
  const std::int64_t budget = ReadBudgetBytes();
  const std::int64_t need = held_ + bytes;
  // When the count equals held_, no other share could release anything, so growth goes ahead
  // without waiting. Otherwise, with a budget of 100, 20 held here and 50 by others, 40 more does
  // not fit: the 20 go back, and the wait for 60 lasts until the others hold at most 40.
  if (inUse.bytes + bytes > budget && inUse.bytes != held_) {
    inUse.bytes -= held_;
    held_ = 0;
    inUse.released.notify_all();
    inUse.released.wait(lock, [&] { return inUse.bytes == 0 || inUse.bytes + need <= budget; });
    inUse.bytes += need;
  } else {
    inUse.bytes += bytes;
  }
  held_ = need;
  inUse.peak = std::max(inUse.peak, inUse.bytes);
}

std::int64_t DevicePictureBytes(int width, int height) {
  // Widening the first factor makes the whole product 64-bit; a negative side counts as 0.
  return std::int64_t{std::max(width, 0)} * std::max(height, 0) * 4;
}

void RequireReadBudget(int width, int height, const ReadNeed& need) {
  Refuse(width, height, need.pictureBytes + need.decoderBytes);
  if (tCurrentShare) tCurrentShare->Take(need.decoderBytes);
}

std::int64_t DecoderAllowance(const ReadNeed& need) {
  return std::max<std::int64_t>(ReadBudgetBytes() - need.pictureBytes, 0);
}

void MakeReadRaster(WorkBitmap& raster, int width, int height, PixelFormat format,
                    InitialPixels initial, StorageRoom room) {
  CheckRasterSize(width, height);
  const auto bytes = static_cast<std::int64_t>(WorkBitmap::StorageBytesFor(width, height, format, room));
  if (tCurrentShare) {
    // With the decoder's room it holds already, one read never takes more than the budget.
    Refuse(width, height, tCurrentShare->Held() + tCurrentShare->RasterNeed(bytes));
    tCurrentShare->TakeRaster(bytes);
  } else {
    Refuse(width, height, bytes);
  }
  raster.Reset(width, height, format, initial, room);
}

ReadBudgetForTests::ReadBudgetForTests(std::int64_t bytes) {
  gBudgetBytes.store(bytes);
  const std::lock_guard<std::mutex> lock(InUse().mutex);
  // The peak restarts from what is held now, not from zero, since shares may already be alive.
  InUse().peak = InUse().bytes;
}

ReadBudgetForTests::~ReadBudgetForTests() {
  gBudgetBytes.store(kReadBudgetBytes);
  InUse().released.notify_all();
}

std::int64_t ReadBudgetForTests::PeakHeld() const {
  const std::lock_guard<std::mutex> lock(InUse().mutex);
  return InUse().peak;
}

}  // namespace crovanta
