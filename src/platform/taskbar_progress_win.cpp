// The task bar button's progress through ITaskbarList3. Every step may fail
// (no shell, an older shell, Wine's stubs): a failure leaves the button alone
// and is never reported, since the window shows the progress anyway.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

#include "platform/taskbar_progress.h"

namespace crovanta::platform {

struct TaskbarProgress::Native {
  HWND window = nullptr;
  ITaskbarList3* list = nullptr;
  bool comStarted = false;  // this object's own CoInitializeEx, to be undone

  explicit Native(HWND shownOn) : window(shownOn) {
    // The window's thread normally has COM already; in another apartment
    // model the call fails and the existing one is used as it is.
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    comStarted = SUCCEEDED(started);
    void* made = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ITaskbarList3, &made)) || made == nullptr) {
      return;
    }
    list = static_cast<ITaskbarList3*>(made);
    if (FAILED(list->HrInit())) Release();
  }

  ~Native() {
    Release();
    if (comStarted) CoUninitialize();
  }

  void Release() {
    if (list != nullptr) list->Release();
    list = nullptr;
  }
};

TaskbarProgress::TaskbarProgress(NativeWindow window)
    : native_(std::make_unique<Native>(reinterpret_cast<HWND>(window))) {
  if (native_->list != nullptr) native_->list->SetProgressState(native_->window, TBPF_NORMAL);
}

TaskbarProgress::~TaskbarProgress() {
  if (native_->list != nullptr) native_->list->SetProgressState(native_->window, TBPF_NOPROGRESS);
}

void TaskbarProgress::Show(std::uint64_t done, std::uint64_t total) {
  if (native_->list != nullptr && total > 0)
    native_->list->SetProgressValue(native_->window, done, total);
}

}  // namespace crovanta::platform
