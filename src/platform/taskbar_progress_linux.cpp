// Linux task bars show no progress of a window's own: the window's title says it.
#include "platform/taskbar_progress.h"

namespace crovanta::platform {

struct TaskbarProgress::Native {};

TaskbarProgress::TaskbarProgress(NativeWindow) {}
TaskbarProgress::~TaskbarProgress() = default;
void TaskbarProgress::Show(std::uint64_t, std::uint64_t) {}

}  // namespace crovanta::platform
