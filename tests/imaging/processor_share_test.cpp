// Spare processors are only those that no batch worker keeps busy.
#include "imaging/processor_share.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace crovanta::testing {
namespace {

TEST(ProcessorShareTest, ASpareProcessorIsTakenOnlyWhileOneIsIdle) {
  std::vector<std::unique_ptr<BusyProcessor>> workers;
  // One worker fewer than there are processors leaves exactly one idle: 7 workers on 8 processors,
  // none on a single one.
  for (int i = 0; i < ProcessorCount() - 1; ++i)
    workers.push_back(std::make_unique<BusyProcessor>());
  {
    const SpareProcessor last = SpareProcessor::TryTake();
    EXPECT_TRUE(last.Taken());
    EXPECT_FALSE(SpareProcessor::TryTake().Taken()) << "more processors than the machine has";
  }
  // Leaving the block destroyed last, which freed its processor. The one taken here is a
  // temporary, given back before the next worker starts.
  EXPECT_TRUE(SpareProcessor::TryTake().Taken()) << "a spare processor given back is idle again";
  workers.push_back(std::make_unique<BusyProcessor>());
  EXPECT_FALSE(SpareProcessor::TryTake().Taken()) << "the workers fill the machine";
  workers.pop_back();
  SpareProcessor moved = SpareProcessor::TryTake();
  // The claim passes to holder, which must outlive the last check to keep the processor taken.
  const SpareProcessor holder = std::move(moved);
  EXPECT_FALSE(moved.Taken());
  EXPECT_FALSE(SpareProcessor::TryTake().Taken()) << "a moved processor is still taken";
}

}  // namespace
}  // namespace crovanta::testing
