// Starts of the program meet: the first one receives, each later one with
// names hands them over, and of starts at the same moment exactly one becomes
// the first.
#include "platform/start_meeting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "common/temp_folder.h"

namespace crovanta::platform {
namespace {

using testing::TempFolder;

TEST(StartMeetingTest, NamesSurviveTheirBytes) {
  const std::vector<NameList> lists{{}, {""}, {"/a b/c.png"}, {"x", "", "\xc3\xa9t\xc3\xa9.jpg"}};
  for (const NameList& names : lists) {
    const std::string bytes = EncodeNames(names);
    unsigned char head[8];
    std::copy_n(bytes.begin(), 8, head);
    ASSERT_EQ(AnnouncedLength(head), bytes.size() - 8);
    EXPECT_EQ(DecodeNames(bytes.substr(8)), names);
  }
  EXPECT_EQ(DecodeNames(std::string("a\0b", 3)), std::nullopt);  // cut short
}

// Each test meets at a place of its own: on Linux a runtime folder of its own,
// on Windows a place name of its own.
class StartMeetingPlace : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    std::filesystem::permissions(folder_.Path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1);
#endif
  }

  std::function<void(NameList)> Recorder() {
    return [this](NameList names) {
      const std::lock_guard lock(mutex_);
      received_.push_back(std::move(names));
    };
  }
  std::vector<NameList> Received() {
    const std::lock_guard lock(mutex_);
    return received_;
  }

  const std::string place_ = "crovanta-test-" + std::to_string(std::random_device()());

 private:
  TempFolder folder_;
  std::mutex mutex_;
  std::vector<NameList> received_;
};

TEST_F(StartMeetingPlace, LaterStartsHandTheirNamesToTheFirstInTurn) {
  Meeting first = MeetEarlierStart(place_, {"a.png"}, Recorder());
  ASSERT_NE(first.receiver, nullptr);
  EXPECT_FALSE(first.handedOver);

  const Meeting second = MeetEarlierStart(place_, {"b.png", "c d.jpg"}, Recorder());
  EXPECT_TRUE(second.handedOver);
  EXPECT_EQ(second.receiver, nullptr);
  // A start without names opens its own window and takes nothing over.
  const Meeting empty = MeetEarlierStart(place_, {}, Recorder());
  EXPECT_FALSE(empty.handedOver);
  EXPECT_EQ(empty.receiver, nullptr);
  EXPECT_TRUE(MeetEarlierStart(place_, {"e.gif"}, Recorder()).handedOver);
  EXPECT_EQ(Received(), (std::vector<NameList>{{"b.png", "c d.jpg"}, {"e.gif"}}));

  // Once the first has ended, the next start becomes the first.
  first.receiver.reset();
  const Meeting next = MeetEarlierStart(place_, {"f.png"}, Recorder());
  EXPECT_FALSE(next.handedOver);
  EXPECT_NE(next.receiver, nullptr);
}

TEST_F(StartMeetingPlace, OfStartsAtTheSameMomentOneIsFirstAndGetsEveryOtherList) {
  constexpr int kStarts = 12;
  std::vector<std::future<Meeting>> starts;
  for (int i = 0; i < kStarts; ++i) {
    starts.push_back(std::async(std::launch::async, [this, i] {
      return MeetEarlierStart(place_, {"photo " + std::to_string(i) + ".jpg"}, Recorder());
    }));
  }
  std::vector<Meeting> meetings;
  for (auto& start : starts) meetings.push_back(start.get());
  int firsts = 0;
  int handedOver = 0;
  for (const Meeting& meeting : meetings) {
    firsts += meeting.receiver != nullptr;
    handedOver += meeting.handedOver;
  }
  EXPECT_EQ(firsts, 1);
  EXPECT_EQ(handedOver, kStarts - 1);
  EXPECT_EQ(Received().size(), static_cast<std::size_t>(kStarts - 1));
}

}  // namespace
}  // namespace crovanta::platform
