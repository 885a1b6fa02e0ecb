/*
 * Dropped names become list rows on a worker thread, while the results are delivered on the thread
 * this object lives in. Add queues a drop stamped with the current generation; the worker takes
 * drops one at a time, walks their folders and posts rows in chunks, then a closing call that
 * counts the drop as done. Cancel raises the generation, which ends a running walk and makes calls
 * already posted do nothing. The mutex guards the queue and the stop flag, while the pending count
 * stays off the worker.
 */
#include "main/drop_listing.h"

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <string>
#include <utility>

#include "imaging/files/picture_folders.h"

namespace crovanta {
namespace {

// A chunk is handed over when it is this large or this old, so rows appear
// steadily and the window thread never inserts more than it can in a moment.
constexpr qsizetype kRowsPerChunk = 500;
constexpr auto kLongestWait = std::chrono::milliseconds(100);

// The most folders one message box names; the rest are counted.
constexpr qsizetype kFoldersNamed = 15;

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// Rows keep the names as the user's system writes them.
QString AsRowName(const std::string& path) { return QDir::toNativeSeparators(FromUtf8(path)); }

}  // namespace

// The thread starts inside the initializer list, so worker_ has to stay the last member: Work uses
// the mutex, queue and flags at once.
DropListing::DropListing(std::function<void(const QList<ListedRow>&)> rows,
                         std::function<void(const QList<UnreadableFolder>&)> unreadable)
    : rows_(std::move(rows)), unreadable_(std::move(unreadable)), worker_([this] { Work(); }) {}

DropListing::~DropListing() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the lock, so the worker cannot miss the wake-up between testing the flag and going
    // to sleep.
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void DropListing::Add(const QStringList& names) {
  ++pendingDrops_;
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back({generation_.load(), names});
  }
  wake_.notify_one();
}

void DropListing::Cancel() {
  {
    const std::lock_guard lock(mutex_);
    ++generation_;
    queue_.clear();
  }
  // Closing calls of the old generation return before they decrement, so the count is zeroed here.
  if (std::exchange(pendingDrops_, 0) > 0) emit Finished();
}

bool DropListing::Stopping() {
  const std::lock_guard lock(mutex_);
  return stopping_;
}

void DropListing::Work() {
  for (;;) {
    Drop drop;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      drop = std::move(queue_.front());
      queue_.pop_front();
    }
    // The lock is released by now: the walk takes the mutex itself through Stopping, and Add need
    // not wait for it.
    ListDrop(drop);
  }
}

// Runs on the worker thread; everything the window sees is posted to its thread.
void DropListing::ListDrop(const Drop& drop) {
  const unsigned generation = drop.generation;
  QList<ListedRow> rows;
  QList<UnreadableFolder> unreadable;
  auto lastHandOver = std::chrono::steady_clock::now();
  auto take = [&](ListedRow row) {
    rows.append(std::move(row));
    const auto now = std::chrono::steady_clock::now();
    // The age is tested only when a row arrives. 1,200 quick rows go out as 500, 500 and, after
    // the loop, 200.
    if (rows.size() >= kRowsPerChunk || now - lastHandOver >= kLongestWait) {
      HandOver(rows, generation);
      lastHandOver = now;
    }
  };
  PictureFolderVisitor visitor;
  visitor.picture = [&](const std::string& path, std::uintmax_t size) {
    take({AsRowName(path), std::int64_t(size)});
  };
  visitor.unreadable = [&](const std::string& folder, const std::string& reason) {
    unreadable.append({AsRowName(folder), FromUtf8(reason)});
  };
  visitor.stopped = [this, generation] { return Stopping() || Cancelled(generation); };

  for (const QString& name : drop.names) {
    const QFileInfo info(name);
    if (info.isDir())
      WalkPictureFolder(QDir::fromNativeSeparators(name).toStdString(), visitor);
    else
      take({name, info.isFile() ? info.size() : 0});
    if (visitor.stopped()) return;
  }
  // Posted before the closing call, so the last rows arrive ahead of Finished.
  HandOver(rows, generation);
  QMetaObject::invokeMethod(
      this,
      [this, unreadable, generation] {
        if (Cancelled(generation)) return;
        --pendingDrops_;
        if (!unreadable.isEmpty()) unreadable_(unreadable);
        if (pendingDrops_ == 0) emit Finished();
      },
      Qt::QueuedConnection);
}

void DropListing::HandOver(QList<ListedRow>& rows, unsigned generation) {
  if (rows.isEmpty()) return;
  QMetaObject::invokeMethod(
      this,
      [this, generation, chunk = std::move(rows)] {
        if (!Cancelled(generation)) rows_(chunk);
      },
      Qt::QueuedConnection);
  // Gives the moved-from list a defined empty state for the next chunk.
  rows.clear();
}

QString UnreadableFoldersText(const QList<UnreadableFolder>& folders) {
  if (folders.size() == 1) {
    return QStringLiteral("The folder \"%1\" cannot be read, so its pictures are not listed: %2")
        .arg(folders.front().path, folders.front().reason);
  }
  QString text = QStringLiteral("These folders cannot be read, so their pictures are not listed:\n");
  for (qsizetype i = 0; i < folders.size() && i < kFoldersNamed; ++i)
    text += QStringLiteral("\n\"%1\": %2").arg(folders[i].path, folders[i].reason);
  // With 17 folders, 15 are named and the last line says 2 more.
  if (folders.size() > kFoldersNamed)
    text += QStringLiteral("\n... and %1 more").arg(folders.size() - kFoldersNamed);
  return text;
}

}  // namespace crovanta
