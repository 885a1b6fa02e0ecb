// Linux: transparent huge pages, asked for block by block.
#include "imaging/files/large_pages.h"

#include <sys/mman.h>

namespace crovanta {

void AdviseLargePages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  madvise(block, bytes, MADV_HUGEPAGE);
#endif
}

}  // namespace crovanta
