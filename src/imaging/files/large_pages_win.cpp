// Windows: large pages need a privilege that ordinary users lack, and the heap
// cannot hand them out anyway, so the block keeps the system's usual pages.
#include "imaging/files/large_pages.h"

namespace crovanta {

void AdviseLargePages(void* /*block*/, std::size_t /*bytes*/) {}

}  // namespace crovanta
