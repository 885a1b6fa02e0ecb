#pragma once
// TPrevForm: the preview window. It shows what "Execute" would make of the
// file list's current entry, centred on a hatched background, with a caption
// comparing the source size with the result size. The main window owns it,
// fills Bmp (UpdatePreview) and posts WM_PREVIEW_REFRESH to have it repainted.
#include <QEvent>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <mutex>

#include "imaging/work_bitmap.h"

class QCloseEvent;
class QPaintEvent;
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

  QWidget* PrevPaint = nullptr;               // the paint area filling the client area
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

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void PaintGuarded(QPaintEvent* event) noexcept;

  std::unique_ptr<Ui::TPrevForm> ui_;
};

// The one preview window, or nullptr while none exists.
extern TPrevForm* PrevForm;
