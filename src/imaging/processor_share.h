#pragma once
// Who keeps the processors busy, so that one picture may take those nobody
// uses. A batch worker marks its processor busy while it prepares an entry; a
// decoder that could split its picture takes a further processor only when
// one is idle, and never waits for one. So a batch whose files already fill
// the processors runs as before, while the preview, a batch of one file and
// the last file of a batch get the processors that the others left.
namespace crovanta {

// The processors of the machine, as the system tells them (at least 1).
int ProcessorCount();

// While alive, one processor counts as busy. Never refused: the batch's
// workers were started for the processors already.
class BusyProcessor {
 public:
  BusyProcessor();
  ~BusyProcessor();
  BusyProcessor(const BusyProcessor&) = delete;
  BusyProcessor& operator=(const BusyProcessor&) = delete;
};

// One idle processor taken for extra work, or none when all are busy.
class SpareProcessor {
 public:
  // Takes a processor if one is idle; Taken() tells whether it did.
  static SpareProcessor TryTake();
  // No processor: for work that runs whatever the others do.
  static SpareProcessor None() { return SpareProcessor(false); }
  SpareProcessor(SpareProcessor&& other) noexcept : taken_(other.taken_) { other.taken_ = false; }
  SpareProcessor& operator=(SpareProcessor&&) = delete;
  SpareProcessor(const SpareProcessor&) = delete;
  ~SpareProcessor();
  bool Taken() const { return taken_; }

 private:
  explicit SpareProcessor(bool taken) : taken_(taken) {}
  bool taken_;
};

}  // namespace crovanta
