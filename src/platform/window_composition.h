#pragma once
// The desktop window manager's composition services that the About window asks
// for: blur behind the window, the glass frame reaching into its client area,
// and whether the desktop draws the window's frame at all. Windows loads them
// from "dwmapi.dll" at each call; Linux has no such service, so blur-behind
// answers -1 there, the glass frame does nothing and no frame is drawn. The windows
// reach them only through Composition(), so tests can install a stand-in.
#include <cstdint>

namespace crovanta::platform {

// A native window handle, as the toolkit gives it (a window id).
using NativeWindow = std::uintptr_t;

// A rectangle in client coordinates; right and bottom lie just outside it.
struct ClientRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const ClientRect&, const ClientRect&) = default;
};

// How far the glass frame reaches into the client area from each edge.
struct FrameMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const FrameMargins&, const FrameMargins&) = default;
};

// EnableBlurBehind's answer when the service does not exist.
inline constexpr std::int32_t kBlurBehindUnavailable = -1;
// Which members of the blur request count: the enable flag, the blur region.
inline constexpr std::uint32_t kBlurBehindEnable = 0x1;
inline constexpr std::uint32_t kBlurBehindRegion = 0x2;

class WindowComposition {
 public:
  virtual ~WindowComposition() = default;
  // Asks for the background behind `window` to be blurred within `blurRegion`;
  // kBlurBehindUnavailable when there is no service, otherwise the service's
  // own result (0 on success, an error code below 0 otherwise).
  virtual std::int32_t EnableBlurBehind(NativeWindow window, bool enable,
                                        const ClientRect& blurRegion,
                                        bool transitionOnMaximized, std::uint32_t flags) = 0;
  // Extends the glass frame into the client area by `margins`; all zero takes
  // it back to the border. Failures are silent.
  virtual void ExtendFrameIntoClientArea(NativeWindow window, const FrameMargins& margins) = 0;
  // Whether the desktop window manager itself draws `window`'s frame, and so
  // draws it through the parts of the client area that the window leaves fully
  // transparent. False where the window system draws the frame instead (a
  // desktop without composition, Wine): there a transparent part stays black.
  virtual bool DrawsFrame(NativeWindow window) = 0;
};

// The services in use: the system's unless a stand-in is installed.
WindowComposition& Composition();

// Installs a stand-in for the lifetime of this object and puts back what was
// installed before.
class ScopedComposition {
 public:
  explicit ScopedComposition(WindowComposition& standIn);
  ~ScopedComposition();
  ScopedComposition(const ScopedComposition&) = delete;
  ScopedComposition& operator=(const ScopedComposition&) = delete;

 private:
  WindowComposition* previous_;
};

// The running system's services.
WindowComposition& SystemComposition();

}  // namespace crovanta::platform
