#pragma once
// What reading one picture may hold in memory at once: the picture and the
// decoder's own buffers, which a few bytes of header can make huge. Each reader
// checks its need against the budget as soon as the header is known, before
// it allocates or decodes anything, so a file that claims more than it can be
// given is refused at no cost. The bytes of the file itself are not counted:
// they are what the file is, not what it claims.
#include <cstdint>

namespace crovanta {

// The largest picture (WorkBitmap::kMaxPixels at 4 bytes each, 1 GiB) with room
// for the buffers of a sequential decoder; with the file and the program
// around it, a read stays within 1.2 GiB.
inline constexpr std::int64_t kReadBudgetBytes = (std::int64_t{1024} + 64) << 20;

struct ReadNeed {
  std::int64_t pictureBytes = 0;
  std::int64_t decoderBytes = 0;
};

// 4 bytes per pixel: what the device format, the largest a reader makes, takes.
std::int64_t DevicePictureBytes(int width, int height);

// Raises the "Not enough memory for a picture of W x H pixels" error when the
// need passes the budget.
void RequireReadBudget(int width, int height, const ReadNeed& need);

// What a decoder may still allocate on its own once the picture is held.
std::int64_t DecoderAllowance(const ReadNeed& need);

}  // namespace crovanta
