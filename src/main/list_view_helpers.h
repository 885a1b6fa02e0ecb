#pragma once
// Small behaviours of the main window's two lists: fixed row heights in the
// file list, and the product list's hot rows (hand cursor, underline under the mouse).
#include <QObject>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class QTreeWidget;

class FixedRowHeight final : public QStyledItemDelegate {
 public:
  FixedRowHeight(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int height_;
};

// Watches the list's viewport; the row under the mouse is underlined and shows a hand cursor.
class HotTrackedRows final : public QObject {
 public:
  explicit HotTrackedRows(QTreeWidget* list);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetHotRow(const QModelIndex& row);

  QTreeWidget* list_;
  QWidget* viewport_;
  QPersistentModelIndex hotRow_;
};
