#include "imaging/batch/row_feed.h"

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
// Either side that has to wait sleeps until the other has a batch of rows for
// it, not just one: on a busy machine every wake-up can cost a time slice.
class DecodingThreadFeed final : public RowFeed {
 public:
  DecodingThreadFeed(RowSource& source, int queuedRows)
      : source_(source),
        slots_(std::size_t(std::max(queuedRows, 3))),
        batch_(std::max(1LL, static_cast<long long>(slots_.size()) / 4)) {
    for (std::vector<std::uint8_t>& slot : slots_) slot.resize(source.RowBufferBytes());
    decoder_ = std::thread([this] { Decode(); });
  }

  ~DecodingThreadFeed() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    roomFreed_.notify_one();
    decoder_.join();
  }

  const std::uint8_t* Next() override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++handedOut_;  // the caller now holds this row and the one before it, no longer any earlier
    if (decoderWaiting_ && FreeSlots() >= std::min(batch_, source_.Height() - decoded_)) {
      decoderWaiting_ = false;
      roomFreed_.notify_one();
    }
    if (decoded_ < handedOut_ && !failure_) {
      rowsWanted_ = std::min(handedOut_ - 1 + batch_, static_cast<long long>(source_.Height()));
      rowsDecoded_.wait(lock, [this] { return decoded_ >= rowsWanted_ || failure_; });
      rowsWanted_ = 0;
    }
    if (decoded_ < handedOut_) std::rethrow_exception(failure_);
    return slots_[std::size_t((handedOut_ - 1) % Slots())].data();
  }

 private:
  long long Slots() const { return static_cast<long long>(slots_.size()); }

  // Slots the decoding thread may fill: the caller holds the last two rows it took.
  long long FreeSlots() const { return std::max(0LL, handedOut_ - 2) + Slots() - decoded_; }

  void Decode() {
    try {
      for (long long row = 0; row < source_.Height(); ++row) {
        {
          std::unique_lock<std::mutex> lock(mutex_);
          if (FreeSlots() == 0) {
            decoderWaiting_ = true;
            roomFreed_.wait(lock, [this] { return stopping_ || !decoderWaiting_; });
          }
          if (stopping_) return;
        }
        source_.ReadRow(slots_[std::size_t(row % Slots())].data());
        const std::lock_guard<std::mutex> lock(mutex_);
        decoded_ = row + 1;
        if (rowsWanted_ != 0 && decoded_ >= rowsWanted_) rowsDecoded_.notify_one();
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex_);
      failure_ = std::current_exception();
      rowsDecoded_.notify_one();
    }
  }

  RowSource& source_;
  std::vector<std::vector<std::uint8_t>> slots_;
  const long long batch_;
  std::mutex mutex_;
  std::condition_variable rowsDecoded_;
  std::condition_variable roomFreed_;
  long long decoded_ = 0;
  long long handedOut_ = 0;
  long long rowsWanted_ = 0;  // the caller sleeps until this many rows are decoded
  bool decoderWaiting_ = false;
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
