#include "preview/prev_form.h"

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <exception>

#include "desktop/error_guard.h"
#include "preview/preview_painting.h"
#include "ui_prev_form.h"

TPrevForm* PrevForm = nullptr;

TPrevForm::TPrevForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TPrevForm>()) {
  ui_->setupUi(this);
  PrevScroll = ui_->PrevScroll;
  PrevPaint = ui_->PrevPaint;
  PrevPaint->installEventFilter(this);
  // The caption keeps to the view's corner: a scroll repaints the whole view
  // rather than moving the caption away with the picture's pixels.
  for (QScrollBar* bar : {PrevScroll->horizontalScrollBar(), PrevScroll->verticalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, PrevPaint, qOverload<>(&QWidget::update));
  FormCreate();
}

TPrevForm::~TPrevForm() {
  PrevPaint->removeEventFilter(this);
  FormDestroy();
}

void TPrevForm::FormCreate() {
  // The window may grow but never become smaller than it opened.
  setMinimumSize(size());
  QFont formFont = font();
  formFont.setPixelSize(11);  // 8 point at 96 pixels per inch, whatever the screen
  setFont(formFont);
  Bmp = std::make_unique<crovanta::WorkBitmap>();
  OrigWid = 0;
  OrigHei = 0;
  QPalette palette = PrevPaint->palette();
  palette.setColor(QPalette::WindowText, crovanta::preview::kTextColour);
  PrevPaint->setPalette(palette);
}

void TPrevForm::FormClose(QCloseEvent* event) {
  // Closing destroys the window; the next request makes a new one.
  setAttribute(Qt::WA_DeleteOnClose);
  event->accept();
}

void TPrevForm::FormDestroy() {
  Bmp.reset();
  if (PrevForm == this) PrevForm = nullptr;
}

void TPrevForm::PrevPaintPaint(QPaintEvent* event) {
  QPainter painter(PrevPaint);
  painter.setFont(font());
  painter.setPen(PrevPaint->palette().color(QPalette::WindowText));
  const QRect visible(-PrevPaint->pos(), PrevScroll->viewport()->size());
  const crovanta::preview::PaintArea area{PrevPaint->size(), visible,
                                          PrevPaint->devicePixelRatioF()};
  const std::lock_guard<std::recursive_mutex> lock(BmpCanvasLock);
  crovanta::preview::PaintPreview(painter, event->rect(), area, Bmp.get(), OrigWid, OrigHei);
}

void TPrevForm::WMPreviewRefresh() {
  FitPaintArea();
  PrevPaint->repaint();
}

QSize TPrevForm::RoomNeeded() {
  QSize pixels(0, 0);
  {
    const std::lock_guard<std::recursive_mutex> lock(BmpCanvasLock);
    if (Bmp && !Bmp->IsEmpty()) pixels = QSize(Bmp->Width(), Bmp->Height());
  }
  return crovanta::preview::RoomFor(pixels, PrevPaint->devicePixelRatioF());
}

void TPrevForm::FitPaintArea() {
  const QSize room = RoomNeeded();
  if (PrevPaint->minimumSize() == room) return;
  PrevPaint->setMinimumSize(room);
  // The scroll area lays the paint area out when its events run; the refresh
  // paints at once, so the new size must be in place now.
  QCoreApplication::sendPostedEvents(PrevScroll->viewport(), QEvent::LayoutRequest);
}

void TPrevForm::ShowNothing() {
  {
    const std::lock_guard<std::recursive_mutex> lock(BmpCanvasLock);
    *Bmp = crovanta::WorkBitmap();
    OrigWid = 0;
    OrigHei = 0;
  }
  WMPreviewRefresh();
}

void TPrevForm::FollowRow(const QModelIndex& row) {
  disconnect(rowsRemoved_);
  disconnect(listCleared_);
  shownRow_ = row;
  const QAbstractItemModel* list = row.model();
  if (list == nullptr) return;
  rowsRemoved_ = connect(list, &QAbstractItemModel::rowsRemoved, this,
                         &TPrevForm::ForgetRemovedRow);
  listCleared_ = connect(list, &QAbstractItemModel::modelReset, this,
                         &TPrevForm::ForgetRemovedRow);
}

void TPrevForm::ForgetRemovedRow() {
  if (shownRow_.isValid()) return;
  FollowRow(QModelIndex());
  ShowNothing();
}

bool TPrevForm::event(QEvent* event) {
  if (event->type() == WM_PREVIEW_REFRESH) {
    WMPreviewRefresh();
    return true;
  }
  return QWidget::event(event);
}

bool TPrevForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PrevPaint && event->type() == QEvent::Paint) {
    PaintGuarded(static_cast<QPaintEvent*>(event));
    // On a screen of another scale the picture takes another room.
    if (PrevPaint->minimumSize() != RoomNeeded())
      QMetaObject::invokeMethod(this, &TPrevForm::FitPaintArea, Qt::QueuedConnection);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TPrevForm::PaintGuarded(QPaintEvent* event) noexcept {
  try {
    PrevPaintPaint(event);
  } catch (...) {
    // The error box runs an event loop of its own, which must not start inside
    // a paint; it shows once this paint has ended.
    const std::exception_ptr error = std::current_exception();
    const auto showError = [this, error] {
      crovanta::RunGuarded(this, [error] { std::rethrow_exception(error); });
    };
    QMetaObject::invokeMethod(this, showError, Qt::QueuedConnection);
  }
}

void TPrevForm::closeEvent(QCloseEvent* event) { FormClose(event); }
