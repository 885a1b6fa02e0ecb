// The task bar progress where the shell cannot show it (no window, Wine's
// stubs, Linux): every call is harmless and nothing is reported.
#include "platform/taskbar_progress.h"

#include <gtest/gtest.h>

namespace crovanta::platform {
namespace {

TEST(TaskbarProgressTest, WithoutAButtonToFillEveryCallIsHarmless) {
  for (int round = 0; round < 3; ++round) {
    TaskbarProgress progress(NativeWindow{0});
    progress.Show(0, 0);
    progress.Show(1, 40);
    progress.Show(40, 40);
  }
  SUCCEED();
}

}  // namespace
}  // namespace crovanta::platform
