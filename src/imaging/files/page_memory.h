#pragma once
// A large block of memory taken straight from the system and given straight
// back: rows held for a short while on threads that come and go would
// otherwise stay with the C library's per-thread heaps after they are freed,
// and a batch of many pictures would keep one such block per heap.
#include <cstddef>
#include <cstdint>
#include <utility>

namespace crovanta {

class PageMemory {
 public:
  PageMemory() = default;
  // Raises std::bad_alloc when the system refuses.
  explicit PageMemory(std::size_t bytes);
  ~PageMemory();
  PageMemory(PageMemory&& other) noexcept : data_(other.data_), bytes_(other.bytes_) {
    other.data_ = nullptr;
    other.bytes_ = 0;
  }
  PageMemory& operator=(PageMemory&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(bytes_, other.bytes_);
    return *this;
  }
  PageMemory(const PageMemory&) = delete;
  PageMemory& operator=(const PageMemory&) = delete;

  std::uint8_t* Data() const { return data_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t bytes_ = 0;
};

}  // namespace crovanta
