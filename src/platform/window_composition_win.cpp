// The desktop window manager's services on Windows. "dwmapi.dll" is loaded by
// name from the system folder at each call and released after it, so the
// program starts and runs where the library or its functions are missing.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <dwmapi.h>

#include <optional>

#include "platform/window_composition.h"

namespace crovanta::platform {

namespace {

using EnableBlurBehindCall = HRESULT(WINAPI*)(HWND, const DWM_BLURBEHIND*);
using ExtendFrameCall = HRESULT(WINAPI*)(HWND, const MARGINS*);
using GetWindowAttributeCall = HRESULT(WINAPI*)(HWND, DWORD, PVOID, DWORD);

// Loads the library, looks up `functionName` and hands it to `call`; nullopt
// when the library or the function is missing. The library is released after
// the call however it ends, and no pointer into it is kept.
template <class Function, class Call>
auto CallDwmFunction(const char* functionName, Call&& call)
    -> std::optional<decltype(call(Function{}))> {
  // Only the system folder is searched, so a file of that name beside the
  // program or in the working folder is never loaded.
  const HMODULE library = LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) {
    return std::nullopt;
  }
  struct Release {
    HMODULE library;
    ~Release() { FreeLibrary(library); }
  } release{library};
  const FARPROC address = GetProcAddress(library, functionName);
  if (address == nullptr) {
    return std::nullopt;
  }
  // Through a plain function pointer type, which converts to any other.
  const auto function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
  return call(function);
}

HWND ToHandle(NativeWindow window) { return reinterpret_cast<HWND>(window); }

// The blur region as a region object, deleted when the request is done.
class RectRegion {
 public:
  explicit RectRegion(const ClientRect& rect)
      : region_(CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom)) {}
  ~RectRegion() {
    if (region_ != nullptr) DeleteObject(region_);
  }
  RectRegion(const RectRegion&) = delete;
  RectRegion& operator=(const RectRegion&) = delete;
  HRGN get() const { return region_; }

 private:
  HRGN region_;
};

class DwmComposition final : public WindowComposition {
 public:
  std::int32_t EnableBlurBehind(NativeWindow window, bool enable, const ClientRect& blurRegion,
                                bool transitionOnMaximized, std::uint32_t flags) override {
    const RectRegion region(blurRegion);
    const std::optional<HRESULT> result = CallDwmFunction<EnableBlurBehindCall>(
        "DwmEnableBlurBehindWindow", [&](EnableBlurBehindCall enableBlurBehind) {
          DWM_BLURBEHIND request{};
          request.dwFlags = flags;
          request.fEnable = enable ? TRUE : FALSE;
          request.hRgnBlur = region.get();
          request.fTransitionOnMaximized = transitionOnMaximized ? TRUE : FALSE;
          return enableBlurBehind(ToHandle(window), &request);
        });
    return result ? static_cast<std::int32_t>(*result) : kBlurBehindUnavailable;
  }

  void ExtendFrameIntoClientArea(NativeWindow window, const FrameMargins& margins) override {
    CallDwmFunction<ExtendFrameCall>(
        "DwmExtendFrameIntoClientArea", [&](ExtendFrameCall extendFrame) {
          MARGINS frame{};
          frame.cxLeftWidth = margins.left;
          frame.cxRightWidth = margins.right;
          frame.cyTopHeight = margins.top;
          frame.cyBottomHeight = margins.bottom;
          return extendFrame(ToHandle(window), &frame);
        });
  }

  // The window manager's own answer for this window; a service that cannot
  // say (Wine answers "not implemented") draws no frame of its own.
  bool DrawsFrame(NativeWindow window) override {
    const std::optional<bool> drawn = CallDwmFunction<GetWindowAttributeCall>(
        "DwmGetWindowAttribute", [&](GetWindowAttributeCall getAttribute) {
          BOOL rendersFrame = FALSE;
          const HRESULT result = getAttribute(ToHandle(window), DWMWA_NCRENDERING_ENABLED,
                                              &rendersFrame, sizeof rendersFrame);
          return SUCCEEDED(result) && rendersFrame != FALSE;
        });
    return drawn.value_or(false);
  }
};

}  // namespace

WindowComposition& SystemComposition() {
  static DwmComposition composition;
  return composition;
}

}  // namespace crovanta::platform
