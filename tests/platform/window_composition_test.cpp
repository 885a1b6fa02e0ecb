// The system's composition services. On Windows "dwmapi.dll" is found by name
// and the blur request reaches it, so its answer is the service's own, never
// the "unavailable" one; on Linux there is no such service.
#include <gtest/gtest.h>

#include "platform/window_composition.h"

namespace crovanta::platform {
namespace {

constexpr ClientRect kBand{50, 0, 350, 50};

TEST(WindowComposition, BlurBehindAnswersAsTheSystemHasTheService) {
  // No window of ours: the service still answers, with its own error for the handle.
  const std::int32_t answer = SystemComposition().EnableBlurBehind(
      NativeWindow{0}, true, kBand, false, kBlurBehindEnable | kBlurBehindRegion);
#ifdef _WIN32
  EXPECT_NE(answer, kBlurBehindUnavailable);
#else
  EXPECT_EQ(answer, kBlurBehindUnavailable);
#endif
  // The glass frame's failures are silent.
  SystemComposition().ExtendFrameIntoClientArea(NativeWindow{0}, FrameMargins{50, 0, 50, 25});
  // The window manager draws no frame for a window that does not exist.
  EXPECT_FALSE(SystemComposition().DrawsFrame(NativeWindow{0}));
}

}  // namespace
}  // namespace crovanta::platform
