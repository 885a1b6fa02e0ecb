// Windows: committed virtual memory, released when freed.
#include "imaging/files/page_memory.h"

#include <windows.h>

#include <new>

namespace crovanta {

PageMemory::PageMemory(std::size_t bytes) : bytes_(bytes) {
  if (bytes == 0) return;
  void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (block == nullptr) throw std::bad_alloc();
  data_ = static_cast<std::uint8_t*>(block);
}

PageMemory::~PageMemory() {
  // MEM_RELEASE requires a size of 0 and frees the whole reservation, so data_ must still be the
  // exact address VirtualAlloc returned.
  if (data_) VirtualFree(data_, 0, MEM_RELEASE);
}

}  // namespace crovanta
