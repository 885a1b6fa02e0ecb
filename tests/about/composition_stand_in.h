#pragma once
// A stand-in for the desktop window manager: it answers blur-behind requests
// with a chosen result (-1: no service), draws window frames or not as chosen,
// and records what it was asked.
#include <cstdint>
#include <vector>

#include "platform/window_composition.h"

namespace crovanta::testing {

struct BlurRequest {
  platform::NativeWindow window;
  bool enable;
  platform::ClientRect region;
  bool transitionOnMaximized;
  std::uint32_t flags;
};

class CompositionStandIn : public platform::WindowComposition {
 public:
  explicit CompositionStandIn(std::int32_t blurResult, bool drawsFrame = true)
      : blurResult_(blurResult), drawsFrame_(drawsFrame), installed_(*this) {}

  std::int32_t EnableBlurBehind(platform::NativeWindow window, bool enable,
                                const platform::ClientRect& region, bool transitionOnMaximized,
                                std::uint32_t flags) override {
    blurRequests.push_back({window, enable, region, transitionOnMaximized, flags});
    return blurResult_;
  }
  void ExtendFrameIntoClientArea(platform::NativeWindow, const platform::FrameMargins& margins) override {
    frameExtensions.push_back(margins);
  }
  bool DrawsFrame(platform::NativeWindow) override { return drawsFrame_; }

  std::vector<BlurRequest> blurRequests;
  std::vector<platform::FrameMargins> frameExtensions;

 private:
  std::int32_t blurResult_;
  bool drawsFrame_;
  platform::ScopedComposition installed_;
};

}  // namespace crovanta::testing
