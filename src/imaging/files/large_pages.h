#pragma once
// Asking the system to back a large block of memory with its large pages.
#include <cstddef>

namespace crovanta {

// The block starts on a 2 MiB boundary. Only advice: where the system offers
// no large pages, or declines, the block stays as it is.
void AdviseLargePages(void* block, std::size_t bytes);

}  // namespace crovanta
