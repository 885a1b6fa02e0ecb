#include "imaging/files/in_flight_files.h"

#include <atomic>
#include <cstring>

namespace crovanta {
namespace {

// A fixed table, no allocation: a handler may run in the middle of anything.
// Each slot's version is odd while its name is being written, and changes
// whenever the slot is taken or given back, so a reader that sees the same
// even, held version before and after copying the name has a whole name.
constexpr int kSlots = 64;
constexpr std::size_t kLongestName = 4095;

struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<unsigned> version{0};
  std::atomic<bool> held{false};
  char name[kLongestName + 1] = {};
};

Slot gSlots[kSlots];

static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

}  // namespace

InFlightName::InFlightName(const std::string& path) {
  if (path.size() > kLongestName) return;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!gSlots[i].taken.compare_exchange_strong(expected, true)) continue;
    Slot& slot = gSlots[i];
    slot.version.fetch_add(1);  // odd: being written
    std::memcpy(slot.name, path.c_str(), path.size() + 1);
    slot.held.store(true);
    slot.version.fetch_add(1);
    slot_ = i;
    return;
  }
}

InFlightName::~InFlightName() {
  if (slot_ < 0) return;
  Slot& slot = gSlots[slot_];
  slot.held.store(false);
  slot.version.fetch_add(2);
  slot.taken.store(false);
}

void ForEachInFlightName(void (*visit)(const char* path)) {
  char name[kLongestName + 1];
  for (Slot& slot : gSlots) {
    const unsigned before = slot.version.load();
    if (before % 2 != 0 || !slot.held.load()) continue;
    for (std::size_t i = 0; i <= kLongestName; ++i) {
      name[i] = slot.name[i];
      if (name[i] == '\0') break;
    }
    name[kLongestName] = '\0';
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (slot.version.load() == before && slot.held.load()) visit(name);
  }
}

}  // namespace crovanta
