// The decoding thread's queue: rows arrive whole and in order, the two rows
// last handed out stay intact while the thread works ahead, a decoder's error
// reaches the caller, and a feed dropped halfway stops its thread.
#include "imaging/batch/row_feed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "imaging/image_error.h"

namespace crovanta {
namespace {

// Row r holds the byte r % 251 everywhere; row failAt raises.
class CountingSource final : public RowSource {
 public:
  CountingSource(int height, int failAt = -1)
      : RowSource(1000, height, PixelFormat::Device32), failAt_(failAt) {}
  std::size_t RowBufferBytes() const override { return 4000; }
  void ReadRow(std::uint8_t* row) override {
    if (next_ == failAt_) throw ImageError("damaged at row " + std::to_string(next_));
    std::memset(row, next_++ % 251, RowBufferBytes());
  }
  // Safe to ask once the feed that reads the rows is gone.
  int RowsRead() const { return next_; }

 private:
  int next_ = 0;
  int failAt_;
};

bool Holds(const std::uint8_t* row, int value) {
  for (int i = 0; i < 4000; ++i) {
    if (row[i] != value % 251) return false;
  }
  return true;
}

// 0: decoded on the calling thread; otherwise that many rows queued.
std::unique_ptr<RowFeed> Feed(RowSource& source, int queuedRows) {
  return queuedRows > 0 ? MakeDecodingThreadFeed(source, queuedRows) : MakeDirectRowFeed(source);
}

TEST(RowFeedTest, HandsOutRowsInOrderAndKeepsTheLastTwo) {
  for (const int queuedRows : {0, 3, 16}) {
    CountingSource source(600);
    const std::unique_ptr<RowFeed> feed = Feed(source, queuedRows);
    const std::uint8_t* previous = feed->Next();
    for (int r = 1; r < 600; ++r) {
      const std::uint8_t* row = feed->Next();
      ASSERT_TRUE(Holds(row, r)) << r;
      ASSERT_TRUE(Holds(previous, r - 1)) << r;
      previous = row;
    }
  }
}

TEST(RowFeedTest, ADecodingErrorReachesTheCallerAtItsRow) {
  for (const int queuedRows : {0, 3, 16}) {
    CountingSource source(600, 250);
    const std::unique_ptr<RowFeed> feed = Feed(source, queuedRows);
    for (int r = 0; r < 250; ++r) ASSERT_TRUE(Holds(feed->Next(), r));
    EXPECT_THROW(feed->Next(), ImageError);
  }
}

TEST(RowFeedTest, AFeedDroppedHalfwayStopsItsThread) {
  CountingSource source(100000);
  std::unique_ptr<RowFeed> feed = MakeDecodingThreadFeed(source, 8);
  EXPECT_TRUE(Holds(feed->Next(), 0));
  // The destructor stops the thread where it is and joins it, long before
  // the picture's last row: the thread works no further ahead than its queue.
  feed.reset();
  EXPECT_LT(source.RowsRead(), 100);
}

}  // namespace
}  // namespace crovanta
