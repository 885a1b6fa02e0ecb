#include "main/list_summary.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QScopedValueRollback>

namespace crovanta {
namespace {

// Each row keeps the size its file had when it was listed.
constexpr int kSizeRole = Qt::UserRole + 1;

std::int64_t SizeOfRow(const QListWidgetItem& item) { return item.data(kSizeRole).toLongLong(); }

}  // namespace

QString ListSummaryText(int rows, std::int64_t bytes) {
  if (rows == 0) return {};
  const QLocale locale;
  const QString files = rows == 1 ? QStringLiteral("1 file") : locale.toString(rows) + QStringLiteral(" files");
  return files + QStringLiteral(", ") + locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

ListSummary::ListSummary(QListWidget* list, QLabel* label)
    : QObject(list), list_(list), model_(list->model()), label_(label) {
  QAbstractItemModel* model = model_;
  connect(model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { Count(first, last); });
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) { Uncount(first, last); });
  connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { Show(); });
  // A cleared list is reset, not emptied row by row.
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    bytes_ = 0;
    Show();
  });
  Show();
}

void ListSummary::AddRowsOfKnownSize(const QStringList& paths, const QList<std::int64_t>& sizes) {
  const int first = list_->count();
  {
    const QScopedValueRollback known(sizesKnown_, true);
    list_->addItems(paths);
  }
  for (int i = 0; i < sizes.size(); ++i) {
    list_->item(first + i)->setData(kSizeRole, qint64(sizes[i]));
    bytes_ += sizes[i];
  }
  Show();
}

void ListSummary::Count(int first, int last) {
  if (sizesKnown_) return;
  for (int row = first; row <= last; ++row) {
    QListWidgetItem* item = list_->item(row);
    const QFileInfo file(item->text());
    const std::int64_t size = file.isFile() ? file.size() : 0;
    item->setData(kSizeRole, qint64(size));
    bytes_ += size;
  }
  Show();
}

void ListSummary::Uncount(int first, int last) {
  for (int row = first; row <= last; ++row) bytes_ -= SizeOfRow(*list_->item(row));
}

// The model also says it was reset while the list is being destroyed (its
// rows go with it): only the model is asked then, and a label already gone is left alone.
void ListSummary::Show() {
  if (label_) ShowFitted(*label_, ListSummaryText(model_->rowCount(), bytes_));
}

namespace {

// The line has a fixed place in the panel; where the system's font is wider
// than it was laid out for, the text gets a smaller size of the same font
// rather than being cut off.
QFont FontThatFits(const QLabel& label, const QString& text) {
  QFont font = label.parentWidget() ? label.parentWidget()->font() : label.font();
  const int room = label.width();
  // Some systems size the font in points, others (the offscreen one among
  // them) in pixels; either shrinks the same way.
  const bool inPoints = font.pointSizeF() > 0;
  const double smallest = inPoints ? 4.0 : 5.0;
  auto size = [&] { return inPoints ? font.pointSizeF() : double(font.pixelSize()); };
  auto setSize = [&](double value) {
    value = std::max(smallest, value);
    if (inPoints) {
      font.setPointSizeF(value);
    } else {
      font.setPixelSize(int(value));
    }
  };
  const int needed = QFontMetrics(font).horizontalAdvance(text);
  if (needed <= room || size() <= 0) return font;
  setSize(std::floor(size() * room / needed * 10) / 10);
  while (QFontMetrics(font).horizontalAdvance(text) > room && size() > smallest) {
    setSize(size() - (inPoints ? 0.5 : 1.0));
  }
  return font;
}

}  // namespace

void ShowFitted(QLabel& label, const QString& text) {
  label.setFont(FontThatFits(label, text));
  label.setText(text);
}

}  // namespace crovanta
