#pragma once
// Names dropped on the window (or named on its command line) become rows: a
// folder the picture files in it and its subfolders, anything else itself. A
// folder tree can hold a hundred thousand pictures, so the walk runs on a
// thread of its own and hands the rows over in chunks, in order, while the
// window stays responsive; drops made meanwhile queue behind.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace crovanta {

struct ListedRow {
  QString path;
  std::int64_t size = 0;  // bytes; 0 for a name that is not a file
};

struct UnreadableFolder {
  QString path;
  QString reason;
};

class DropListing : public QObject {
  Q_OBJECT

 public:
  // rows: the next rows of the list, in order. unreadable: the folders of one
  // drop that could not be read, once its last row is handed over. Both are
  // called on the window's thread.
  DropListing(std::function<void(const QList<ListedRow>&)> rows,
              std::function<void(const QList<UnreadableFolder>&)> unreadable);
  // Ends the walk in progress and drops what has not been handed over.
  ~DropListing() override;

  // Queues one drop's names, already trimmed.
  void Add(const QStringList& names);
  // Forgets every queued drop and the rows not yet handed over, and ends the
  // walk in progress: the list was cleared, and rows of the drops before
  // must not trickle into the empty list.
  void Cancel();
  // Whether names are queued or rows are still to be handed over.
  bool Busy() const { return pendingDrops_ > 0; }

 signals:
  // The last queued drop has been handed over whole.
  void Finished();

 private:
  struct Drop {
    unsigned generation = 0;  // Cancel() calls before it was queued
    QStringList names;
  };
  void Work();
  void ListDrop(const Drop& drop);
  void HandOver(QList<ListedRow>& rows, unsigned generation);
  bool Stopping();
  bool Cancelled(unsigned generation) const { return generation != generation_.load(); }

  std::function<void(const QList<ListedRow>&)> rows_;
  std::function<void(const QList<UnreadableFolder>&)> unreadable_;
  int pendingDrops_ = 0;  // on the window's thread only

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Drop> queue_;
  std::atomic<unsigned> generation_{0};
  bool stopping_ = false;
  std::thread worker_;
};

// The text of the message box that names the folders of a drop that could not
// be read, and why.
QString UnreadableFoldersText(const QList<UnreadableFolder>& folders);

}  // namespace crovanta
