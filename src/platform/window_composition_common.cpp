/*
 * One unsynchronised pointer decides what Composition() returns; null selects the system's
 * services.
 */
#include "platform/window_composition.h"

namespace crovanta::platform {

namespace {

WindowComposition* currentComposition = nullptr;

}  // namespace

WindowComposition& Composition() {
  return currentComposition != nullptr ? *currentComposition : SystemComposition();
}

ScopedComposition::ScopedComposition(WindowComposition& standIn)
    : previous_(currentComposition) {
  currentComposition = &standIn;
}

ScopedComposition::~ScopedComposition() { currentComposition = previous_; }

}  // namespace crovanta::platform
