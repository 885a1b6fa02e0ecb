/*
 * Keeps one process-wide atomic count of busy processors, raised and lowered by the lifetimes of
 * the two guard classes. BusyProcessor adds to it unconditionally, so it may exceed
 * ProcessorCount; SpareProcessor adds only while it is below.
 */
#include "imaging/processor_share.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace crovanta {
namespace {

std::atomic<int>& BusyCount() {
  static std::atomic<int> busy{0};
  return busy;
}

}  // namespace

int ProcessorCount() {
  // hardware_concurrency may return 0 when the number is unknown.
  static const int count = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  return count;
}

BusyProcessor::BusyProcessor() { BusyCount().fetch_add(1); }
BusyProcessor::~BusyProcessor() { BusyCount().fetch_sub(1); }

SpareProcessor SpareProcessor::TryTake() {
  std::atomic<int>& busy = BusyCount();
  int seen = busy.load();
  while (seen < ProcessorCount()) {
    // A failed exchange reloads seen, so the limit is tested again before the next attempt.
    if (busy.compare_exchange_weak(seen, seen + 1)) return SpareProcessor(true);
  }
  return SpareProcessor(false);
}

SpareProcessor::~SpareProcessor() {
  if (taken_) BusyCount().fetch_sub(1);
}

}  // namespace crovanta
