// TMainForm::UpdatePreview: puts the result for the file list's current entry
// into the preview window and asks it to repaint.
#include <QCoreApplication>
#include <QListWidget>
#include <QListWidgetItem>
#include <mutex>
#include <utility>

#include "desktop/wait_cursor.h"
#include "main/main_form.h"
#include "preview/prev_form.h"

namespace {

// The result becomes the preview's picture without a copy: a large photo is
// held once, not twice, while it is shown.
void ShowPicture(TPrevForm& preview, crovanta::WorkBitmap result, crovanta::SourceSize source) {
  if (result.Format() != crovanta::PixelFormat::Device32)
    result.SetFormat(crovanta::PixelFormat::Device32);
  const std::lock_guard<std::recursive_mutex> lock(preview.BmpCanvasLock);
  *preview.Bmp = std::move(result);
  preview.OrigWid = source.width;
  preview.OrigHei = source.height;
}

}  // namespace

void TMainForm::UpdatePreview() {
  if (PrevForm == nullptr) return;
  // The previous picture goes first: a large file takes seconds, and its
  // picture and caption must not stand meanwhile as if they were the new
  // one's, nor its memory stay taken beside the new picture's. A damaged file
  // therefore leaves the preview empty.
  PrevForm->ShowNothing();
  // The entry with the focus rectangle, whether it is selected or not.
  const QListWidgetItem* current = FileList->currentItem();
  PrevForm->FollowRow(FileList->currentIndex());
  if (current != nullptr) {
    crovanta::WorkBitmap result;
    crovanta::SourceSize source;
    {
      const crovanta::WaitCursor waiting;
      CutAndFit(current->text().toStdString(), &result, source);
    }
    // While a message box of cut and fit was open, the user may have closed
    // the preview or removed the row.
    if (PrevForm == nullptr || !PrevForm->ShownRowExists()) return;
    ShowPicture(*PrevForm, std::move(result), source);
  }
  // Painted when the loop runs again, after the click that asked for it.
  QCoreApplication::postEvent(PrevForm, new QEvent(WM_PREVIEW_REFRESH));
}
