#include "imaging/files/in_flight_files.h"

#include <atomic>
#include <cstring>
#include <mutex>

#ifndef _WIN32
#include <signal.h>
#include <time.h>
#endif

namespace crovanta {
namespace {

// Chunks of slots, linked for good: a handler may run in the middle of
// anything, so it only follows pointers that never change once set. A chunk
// is added by the thread that found every slot taken, never by the handler.
// Each slot's version is odd while its name is being written, and changes
// whenever the slot is taken or given back, so a reader that sees the same
// even, held version before and after copying the name has a whole name.
constexpr int kSlotsPerChunk = 64;
// Temporary names are short: ".crovanta-", a 16-digit machine tag, the process
// id and a counter, ".part".
constexpr std::size_t kLongestName = 95;

struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<unsigned> version{0};
  std::atomic<bool> held{false};
  std::atomic<long> folder{-1};
  char name[kLongestName + 1] = {};
};

struct Chunk {
  Slot slots[kSlotsPerChunk];
  std::atomic<Chunk*> next{nullptr};
};

Chunk gFirstChunk;
std::mutex gGrowth;

std::atomic<bool> gEnding{false};
std::atomic<int> gCreating{0};

static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<long>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<Chunk*>::is_always_lock_free);

Slot* TakeFreeSlot() {
  for (Chunk* chunk = &gFirstChunk; chunk; chunk = chunk->next.load()) {
    for (Slot& slot : chunk->slots) {
      bool expected = false;
      if (slot.taken.compare_exchange_strong(expected, true)) return &slot;
    }
  }
  return nullptr;
}

Slot* TakeSlot() {
  if (Slot* slot = TakeFreeSlot()) return slot;
  const std::lock_guard lock(gGrowth);
  for (;;) {
    if (Slot* slot = TakeFreeSlot()) return slot;
    Chunk* last = &gFirstChunk;
    while (Chunk* next = last->next.load()) last = next;
    last->next.store(new Chunk);
  }
}

#ifndef _WIN32
static_assert(sizeof(sigset_t) <= 128);

sigset_t EndingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signalNumber);
  return signals;
}

// A thread inside a window cannot be held up for long (one call that makes or
// names a file); a file system that hangs must not keep the process alive.
void WaitForThreadsInsideWindows() {
  for (int waited = 0; gCreating.load() != 0 && waited < 5000; ++waited) {
    const timespec millisecond{0, 1000000};
    nanosleep(&millisecond, nullptr);
  }
}
#else
void WaitForThreadsInsideWindows() {}
#endif

}  // namespace

InFlightName::InFlightName(long folderDescriptor, const std::string& name) {
  if (name.size() > kLongestName) return;
  Slot& slot = *TakeSlot();
  slot.version.fetch_add(1);  // odd: being written
  std::memcpy(slot.name, name.c_str(), name.size() + 1);
  slot.folder.store(folderDescriptor);
  slot.held.store(true);
  slot.version.fetch_add(1);
  slot_ = &slot;
}

InFlightName::~InFlightName() {
  if (!slot_) return;
  Slot& slot = *static_cast<Slot*>(slot_);
  slot.held.store(false);
  slot.version.fetch_add(2);
  slot.taken.store(false);
}

CreationWindow::CreationWindow() {
#ifndef _WIN32
  const sigset_t signals = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &signals, reinterpret_cast<sigset_t*>(blocked_));
#endif
  gCreating.fetch_add(1);
  open_ = !gEnding.load();
}

CreationWindow::~CreationWindow() {
  gCreating.fetch_sub(1);
#ifndef _WIN32
  pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(blocked_), nullptr);
#endif
}

void EndCreationAndVisitInFlightNames(void (*visit)(long folderDescriptor, const char* name)) {
  gEnding.store(true);
  WaitForThreadsInsideWindows();
  char name[kLongestName + 1];
  for (Chunk* chunk = &gFirstChunk; chunk; chunk = chunk->next.load()) {
    for (Slot& slot : chunk->slots) {
      const unsigned before = slot.version.load();
      if (before % 2 != 0 || !slot.held.load()) continue;
      const long folder = slot.folder.load();
      for (std::size_t i = 0; i <= kLongestName; ++i) {
        name[i] = slot.name[i];
        if (name[i] == '\0') break;
      }
      name[kLongestName] = '\0';
      std::atomic_thread_fence(std::memory_order_seq_cst);
      if (slot.version.load() == before && slot.held.load()) visit(folder, name);
    }
  }
}

}  // namespace crovanta
