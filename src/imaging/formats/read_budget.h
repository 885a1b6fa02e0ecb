#pragma once
// What reading one picture may hold in memory at once: the picture and the
// decoder's own buffers, which a few bytes of header can make huge. Each reader
// checks its need against the budget as soon as the header is known, before
// it allocates or decodes anything, so a file that claims more than it can be
// given is refused at no cost. The bytes of the file itself are not counted:
// they are what the file is, not what it claims.
//
// Room is taken where the memory is made: the decoder's buffers with the
// header (RequireReadBudget), the picture when its raster is made
// (MakeReadRaster, the one way a reader makes its picture). A read takes its
// room before it allocates what the room is for.
#include <cstdint>

#include "imaging/work_bitmap.h"

namespace crovanta {

// The largest picture (WorkBitmap::kMaxPixels at 4 bytes each, 1 GiB) with room
// for the buffers of a sequential decoder; with the file and the program
// around it, a read stays within 1.2 GiB.
inline constexpr std::int64_t kReadBudgetBytes = (std::int64_t{1024} + 64) << 20;

// The budget in force: kReadBudgetBytes, unless a test set a smaller one.
std::int64_t ReadBudgetBytes();

struct ReadNeed {
  std::int64_t pictureBytes = 0;
  std::int64_t decoderBytes = 0;
};

// 4 bytes per pixel: what the device format, the largest a reader makes, takes.
std::int64_t DevicePictureBytes(int width, int height);

// Raises the "Not enough memory for a picture of W x H pixels" error when the
// need passes the budget; otherwise takes the decoder's bytes from the
// thread's share (the picture's are taken when its raster is made).
void RequireReadBudget(int width, int height, const ReadNeed& need);

// What a decoder may still allocate on its own once the picture is held.
std::int64_t DecoderAllowance(const ReadNeed& need);

// Makes the raster a read decodes into, its storage taken from the thread's
// share first (or refused as too large for the budget). Every reader makes its
// picture here, and so does a step that keeps a second picture of a read (the
// upright copy of an oriented one).
void MakeReadRaster(WorkBitmap& raster, int width, int height, PixelFormat format,
                    InitialPixels initial, StorageRoom room = StorageRoom::Exact);

// Reads on several threads share the one budget: while a SharedReadBudget
// lives on a thread, the room its reads take is held until it ends, and a
// read waits until the others leave room for it. So N pictures read at once
// never claim more than one read may. A thread waits only after giving back
// what it holds, so no two threads wait for each other; that is sound because
// a read takes its room before it allocates.
class SharedReadBudget {
 public:
  // picturesKept: how many rasters of the picture's size the entry keeps at
  // once. A picture turned upright keeps the stored one until the upright one
  // is made, so its room for both is taken with the first, before either exists.
  explicit SharedReadBudget(int picturesKept = 1);
  ~SharedReadBudget();
  SharedReadBudget(const SharedReadBudget&) = delete;
  SharedReadBudget& operator=(const SharedReadBudget&) = delete;

  // Takes bytes more, waiting for room when the others hold it.
  void Take(std::int64_t bytes);
  // Takes the room of a raster: from what an earlier raster set aside for its
  // copy when that covers it, else with room set aside for its own copies.
  void TakeRaster(std::int64_t bytes);
  // What TakeRaster(bytes) would take more.
  std::int64_t RasterNeed(std::int64_t bytes) const;

  std::int64_t Held() const { return held_; }
  static SharedReadBudget* Current();

 private:
  void GrowBy(std::int64_t bytes);

  SharedReadBudget* outer_;
  int picturesKept_;
  std::int64_t held_ = 0;
  std::int64_t setAside_ = 0;  // held for copies of a picture not made yet
};

// Tests: a smaller budget while it lives, and the most room held at once.
class ReadBudgetForTests {
 public:
  explicit ReadBudgetForTests(std::int64_t bytes);
  ~ReadBudgetForTests();
  ReadBudgetForTests(const ReadBudgetForTests&) = delete;
  ReadBudgetForTests& operator=(const ReadBudgetForTests&) = delete;

  // The most the shares held together since this began.
  std::int64_t PeakHeld() const;
};

}  // namespace crovanta
