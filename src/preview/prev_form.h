#pragma once
// TPrevForm: the preview window. It shows what "Execute" would make of the
// file list's current entry, centred on a hatched background, with a caption
// comparing the source size with the result size; a picture larger than the
// window is scrolled. The main window owns it, fills Bmp (UpdatePreview) and
// posts WM_PREVIEW_REFRESH to have it repainted.
#include <QEvent>
#include <QMetaObject>
#include <QPersistentModelIndex>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <mutex>

#include "imaging/work_bitmap.h"

class QCloseEvent;
class QPaintEvent;
class QScrollArea;
namespace Ui {
class TPrevForm;
}

// Posted by the main window after it changed Bmp; the preview repaints at once.
inline constexpr QEvent::Type WM_PREVIEW_REFRESH = QEvent::Type(QEvent::User + 1);

class TPrevForm : public QWidget {
  Q_OBJECT

 public:
  // A tool window beside owner, destroyed with it or when the user closes it.
  explicit TPrevForm(QWidget* owner);
  ~TPrevForm() override;

  QScrollArea* PrevScroll = nullptr;          // fills the client area, scrolls PrevPaint
  QWidget* PrevPaint = nullptr;               // the paint area: the view, or the picture if larger
  std::unique_ptr<crovanta::WorkBitmap> Bmp;  // empty means no picture
  // The re-entrant lock of Bmp's drawing surface, held while it is swapped or painted.
  std::recursive_mutex BmpCanvasLock;
  std::int32_t OrigWid = 0;                   // source size as read, before cut and scale
  std::int32_t OrigHei = 0;

 public:
  // Handlers of the window's create, close and destroy events, of PrevPaint's
  // paint event and of WM_PREVIEW_REFRESH.
  void FormCreate();
  void FormClose(QCloseEvent* event);
  void FormDestroy();
  void PrevPaintPaint(QPaintEvent* event);
  void WMPreviewRefresh();

  // Shows nothing at once and gives the picture's memory back; for the time a
  // new picture is made, and when the row it showed is gone.
  void ShowNothing();
  // The list row whose result Bmp holds; when that row is removed from its
  // list, the picture goes too.
  void FollowRow(const QModelIndex& row);
  bool ShownRowExists() const { return shownRow_.isValid(); }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void PaintGuarded(QPaintEvent* event) noexcept;
  // Makes the paint area as large as the picture (in the screen's device
  // pixels), so the scroll area offers scroll bars exactly when it does not fit.
  void FitPaintArea();
  QSize RoomNeeded();
  void ForgetRemovedRow();

  std::unique_ptr<Ui::TPrevForm> ui_;
  QPersistentModelIndex shownRow_;
  QMetaObject::Connection rowsRemoved_;
  QMetaObject::Connection listCleared_;
};

// The one preview window, or nullptr while none exists.
extern TPrevForm* PrevForm;
