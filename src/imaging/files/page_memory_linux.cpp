// Linux: anonymous mappings, unmapped when freed. A large block starts on a
// 2 MiB boundary and asks for transparent huge pages: a fresh mapping costs a
// page fault per page touched, and a few thousand of them cost more than
// decoding the rows that fill them.
#include "imaging/files/page_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "imaging/files/large_pages.h"

namespace crovanta {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

PageMemory::PageMemory(std::size_t bytes) {
  if (bytes == 0) return;
  // Whole large pages, so that the tail of the mapping can go back.
  bytes = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  const std::size_t mapped = bytes + kLargePage;
  void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<std::uint8_t*>(block);
  const std::size_t lead =
      (kLargePage - reinterpret_cast<std::uintptr_t>(start) % kLargePage) % kLargePage;
  // The unused head and tail go back at once; only the aligned block stays mapped.
  if (lead != 0) munmap(start, lead);
  munmap(start + lead + bytes, kLargePage - lead);
  data_ = start + lead;
  bytes_ = bytes;
  AdviseLargePages(data_, bytes_);
}

PageMemory::~PageMemory() {
  if (data_) munmap(data_, bytes_);
}

}  // namespace crovanta
