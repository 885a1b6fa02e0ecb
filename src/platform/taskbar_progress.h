#pragma once
// The progress of a long run on the window's task bar button. Windows fills
// the button as a bar through the shell's task bar list; where the shell has
// no such service (Linux, a desktop that lacks it, a failing COM call) the
// button stays as it is and nothing else changes.
#include <cstdint>
#include <memory>

#include "platform/window_composition.h"

namespace crovanta::platform {

class TaskbarProgress {
 public:
  // Shows an empty bar on `window`'s button.
  explicit TaskbarProgress(NativeWindow window);
  // Takes the bar away again.
  ~TaskbarProgress();
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;

  void Show(std::uint64_t done, std::uint64_t total);

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

}  // namespace crovanta::platform
