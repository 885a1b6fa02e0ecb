// Linux has no desktop window manager service of this kind: no blur, no glass.
#include "platform/window_composition.h"

namespace crovanta::platform {

namespace {

class NoComposition final : public WindowComposition {
 public:
  std::int32_t EnableBlurBehind(NativeWindow, bool, const ClientRect&, bool,
                                std::uint32_t) override {
    return kBlurBehindUnavailable;
  }
  void ExtendFrameIntoClientArea(NativeWindow, const FrameMargins&) override {}
  bool DrawsFrame(NativeWindow) override { return false; }
};

}  // namespace

WindowComposition& SystemComposition() {
  static NoComposition none;
  return none;
}

}  // namespace crovanta::platform
