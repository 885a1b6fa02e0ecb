/*
 * Keeps a per-thread pointer to the current damage collector; each scope saves the previous
 * pointer and restores it, so scopes must end in reverse order. Notes are guarded by a mutex
 * because several decoder threads may share one collector.
 */
#include "imaging/formats/read_damage.h"

#include <algorithm>

namespace crovanta {
namespace {

thread_local ReadDamage* tCurrentDamage = nullptr;

}  // namespace

ReadDamage::ReadDamage() : outer_(tCurrentDamage) { tCurrentDamage = this; }

ReadDamage::~ReadDamage() { tCurrentDamage = outer_; }

ReadDamage* ReadDamage::Current() { return tCurrentDamage; }

// A null damage turns collecting off for this scope.
ReadDamage::OnThread::OnThread(ReadDamage* damage) : outer_(tCurrentDamage) {
  tCurrentDamage = damage;
}

ReadDamage::OnThread::~OnThread() { tCurrentDamage = outer_; }

void ReadDamage::Note(const std::string& text) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(notes_.begin(), notes_.end(), text) == notes_.end()) notes_.push_back(text);
}

std::vector<std::string> ReadDamage::Notes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return notes_;
}

}  // namespace crovanta
