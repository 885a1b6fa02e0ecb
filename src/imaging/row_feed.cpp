#include "imaging/row_feed.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace crovanta {
namespace {

class DirectRowFeed final : public RowFeed {
 public:
  explicit DirectRowFeed(RowSource& source)
      : source_(source), rows_{std::vector<std::uint8_t>(source.RowBufferBytes()),
                               std::vector<std::uint8_t>(source.RowBufferBytes())} {}

  const std::uint8_t* Next() override {
    std::vector<std::uint8_t>& row = rows_[handedOut_++ % 2];
    source_.ReadRow(row.data());
    return row.data();
  }

 private:
  RowSource& source_;
  std::vector<std::uint8_t> rows_[2];
  long long handedOut_ = 0;
};

// Row r lives in slot r % slots. The decoding thread fills a slot once the
// caller no longer holds the row it had; the caller takes rows once decoded.
class DecodingThreadFeed final : public RowFeed {
 public:
  DecodingThreadFeed(RowSource& source, int queuedRows)
      : source_(source), slots_(std::size_t(std::max(queuedRows, 3))) {
    for (std::vector<std::uint8_t>& slot : slots_) slot.resize(source.RowBufferBytes());
    decoder_ = std::thread([this] { Decode(); });
  }

  ~DecodingThreadFeed() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    decoder_.join();
  }

  const std::uint8_t* Next() override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++handedOut_;  // the caller now holds this row and the one before it, no longer any earlier
    changed_.notify_all();
    changed_.wait(lock, [this] { return decoded_ >= handedOut_ || failure_; });
    if (decoded_ < handedOut_) std::rethrow_exception(failure_);
    return slots_[std::size_t((handedOut_ - 1) % Slots())].data();
  }

 private:
  long long Slots() const { return static_cast<long long>(slots_.size()); }

  // The first row the caller may still hold.
  long long FirstHeld() const { return std::max(0LL, handedOut_ - 2); }

  void Decode() {
    try {
      for (long long row = 0; row < source_.Height(); ++row) {
        {
          std::unique_lock<std::mutex> lock(mutex_);
          changed_.wait(lock, [&] { return stopping_ || row < FirstHeld() + Slots(); });
          if (stopping_) return;
        }
        source_.ReadRow(slots_[std::size_t(row % Slots())].data());
        {
          const std::lock_guard<std::mutex> lock(mutex_);
          decoded_ = row + 1;
        }
        changed_.notify_all();
      }
    } catch (...) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        failure_ = std::current_exception();
      }
      changed_.notify_all();
    }
  }

  RowSource& source_;
  std::vector<std::vector<std::uint8_t>> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  long long decoded_ = 0;
  long long handedOut_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread decoder_;  // last: it starts once everything it uses is made
};

}  // namespace

std::unique_ptr<RowFeed> MakeDirectRowFeed(RowSource& source) {
  return std::make_unique<DirectRowFeed>(source);
}

std::unique_ptr<RowFeed> MakeDecodingThreadFeed(RowSource& source, int queuedRows) {
  return std::make_unique<DecodingThreadFeed>(source, queuedRows);
}

}  // namespace crovanta
