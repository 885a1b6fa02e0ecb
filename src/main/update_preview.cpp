// TMainForm::UpdatePreview: puts the result for the file list's current entry
// into the preview window and asks it to repaint.
#include <QCoreApplication>
#include <QListWidget>
#include <QListWidgetItem>
#include <mutex>

#include "main/main_form.h"
#include "preview/prev_form.h"

namespace {

void ShowNoPicture(TPrevForm& preview) {
  const std::lock_guard<std::recursive_mutex> lock(preview.BmpCanvasLock);
  preview.Bmp->Reset(0, 0, crovanta::PixelFormat::Device32, crovanta::InitialPixels::White);
}

void ShowPicture(TPrevForm& preview, const crovanta::WorkBitmap& result,
                 crovanta::SourceSize source) {
  const std::lock_guard<std::recursive_mutex> lock(preview.BmpCanvasLock);
  preview.Bmp->Reset(result.Width(), result.Height(), crovanta::PixelFormat::Device32,
                     crovanta::InitialPixels::Undefined);
  preview.Bmp->Draw(0, 0, result);
  preview.OrigWid = source.width;
  preview.OrigHei = source.height;
}

}  // namespace

void TMainForm::UpdatePreview() {
  if (PrevForm == nullptr) return;
  // The entry with the focus rectangle, whether it is selected or not.
  const QListWidgetItem* current = FileList->currentItem();
  if (current == nullptr) {
    ShowNoPicture(*PrevForm);
  } else {
    crovanta::WorkBitmap result;
    crovanta::SourceSize source;
    // A damaged file throws here and leaves the preview as it was.
    CutAndFit(current->text().toStdString(), &result, source);
    // The user may have closed the preview while a message box of cut and fit was open.
    if (PrevForm == nullptr) return;
    ShowPicture(*PrevForm, result, source);
  }
  // Painted when the loop runs again, after the click that asked for it.
  QCoreApplication::postEvent(PrevForm, new QEvent(WM_PREVIEW_REFRESH));
}
