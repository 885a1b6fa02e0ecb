#pragma once
// How many rows the file list holds and how large their files are together,
// kept up to date as rows come and go, for a short line under the list: a
// user who dropped 2,000 photos wants to see they are all there.
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

class QAbstractItemModel;
class QListWidget;

namespace crovanta {

// "1 file, 2.5 MB", "2,000 files, 1.2 GB" in the user's language; "" for none.
QString ListSummaryText(int rows, std::int64_t bytes);

// Shows text on the label in its font, or in a smaller size of it where the
// system's font is too wide for the label's fixed place.
void ShowFitted(QLabel& label, const QString& text);

class ListSummary : public QObject {
  Q_OBJECT

 public:
  ListSummary(QListWidget* list, QLabel* label);

  // Rows the caller adds with their sizes already known, so their files are
  // not looked at again; other rows are measured as they arrive.
  void AddRowsOfKnownSize(const QStringList& paths, const QList<std::int64_t>& sizes);
  std::int64_t Bytes() const { return bytes_; }

 private:
  void Count(int first, int last);
  void Uncount(int first, int last);
  void Show();

  QListWidget* list_;
  QAbstractItemModel* model_;
  QPointer<QLabel> label_;
  std::int64_t bytes_ = 0;
  bool sizesKnown_ = false;
};

}  // namespace crovanta
