#include "main/list_view_helpers.h"

#include <QEvent>
#include <QFont>
#include <QMouseEvent>
#include <QTreeWidget>

QSize FixedRowHeight::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
}

HotTrackedRows::HotTrackedRows(QTreeWidget* list)
    : QObject(list), list_(list), viewport_(list->viewport()) {
  list_->setMouseTracking(true);
  viewport_->installEventFilter(this);
}

bool HotTrackedRows::eventFilter(QObject* watched, QEvent* event) {
  // The viewport is compared by the pointer kept at the start: while the list is
  // being destroyed its viewport still sends events, and the list may no longer be asked.
  if (watched == viewport_) {
    if (event->type() == QEvent::MouseMove)
      SetHotRow(list_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
    else if (event->type() == QEvent::Leave)
      SetHotRow({});
  }
  return QObject::eventFilter(watched, event);
}

void HotTrackedRows::SetHotRow(const QModelIndex& row) {
  if (row == hotRow_) return;
  if (QTreeWidgetItem* old = list_->itemFromIndex(hotRow_)) old->setFont(0, QFont());
  hotRow_ = row;
  if (QTreeWidgetItem* hot = list_->itemFromIndex(row)) {
    QFont underlined = list_->font();
    underlined.setUnderline(true);
    hot->setFont(0, underlined);
    list_->viewport()->setCursor(Qt::PointingHandCursor);
  } else {
    list_->viewport()->unsetCursor();
  }
}
