// The batch driver with several workers: what a run leaves behind must be what
// one file after another leaves, however the workers' timing falls.
#include "imaging/batch/batch_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include <jpeglib.h>
#include <thread>
#include <vector>

#include "common/recording_notifier.h"
#include "common/temp_folder.h"
#include "imaging/codec_fixtures.h"
#include "imaging/exif_block.h"
#include "imaging/field_settings.h"
#include "imaging/files/file_system.h"
#include "imaging/formats/bmp_file.h"
#include "imaging/formats/image_files.h"
#include "imaging/formats/read_budget.h"
#include "imaging/image_error.h"
#include "imaging/work_bitmap.h"

namespace crovanta {
namespace {

namespace fs = std::filesystem;

std::string Numbered(std::string name, int number) { return name.append(std::to_string(number)); }

class BatchDriverTest : public ::testing::Test {
 protected:
  std::string Source(const std::string& name, int width, int height) {
    const std::string path = folder / name;
    fs::create_directories(fs::path(path).parent_path());
    WorkBitmap picture;
    picture.Reset(width, height, PixelFormat::Bgr24, InitialPixels::White);
    SaveBitmapFile(picture, path);
    return path;
  }

  static int WidthOf(const std::string& path) {
    WorkBitmap picture;
    ReadBmpFile(path, picture);
    return picture.Width();
  }

  // The run with two workers; the error that stopped it is swallowed here.
  void RunTwoWorkers(const std::vector<std::string>& entries) {
    try {
      RunBatchNotifying(entries, settings, notifier, RunOptions{{}, 2});
    } catch (const ImageError&) {
    }
  }

  testing::TempFolder folder;
  testing::FieldSettings settings;
  testing::RecordingNotifier notifier;
};

// One file after another, the damaged file makes the folder before its read
// fails, so the folder stays even when the good file's worker made it first.
TEST_F(BatchDriverTest, AStopKeepsTheOutputFolderOfTheFileThatStoppedIt) {
  for (int round = 0; round < 20; ++round) {
    const std::string place = Numbered("round", round);
    testing::WriteBytes(folder / (place + "/bad.bmp"), {'B', 'A', 0, 0});
    const std::string good = Source(place + "/good.bmp", 2, 2);
    RunTwoWorkers({folder / (place + "/bad.bmp"), good});
    EXPECT_TRUE(fs::is_directory(folder.Path() / place / "new files")) << "round " << round;
    EXPECT_FALSE(fs::exists(folder.Path() / place / "new files/good.bmp"));
  }
}

TEST_F(BatchDriverTest, AStopRemovesAFolderOnlyALaterDiscardedFileMade) {
  testing::WriteBytes(folder / "bad.bmp", {'B', 'A', 0, 0});
  const std::string later = Source("later/good.bmp", 2, 2);
  RunTwoWorkers({folder / "bad.bmp", later});
  EXPECT_FALSE(fs::exists(folder.Path() / "later/new files"));
}

#ifndef _WIN32
// A file reached through a second name of its folder is still a source of the
// run: the earlier file's result may not take its place, and it is read as it
// was. The first file is large, so the second is read long before the first's
// turn.
TEST_F(BatchDriverTest, AnotherSourceReachedThroughALinkIsNeverReplaced) {
  const std::string source = Source("real/photo.bmp", 1600, 1200);
  Source("real/new files/photo.bmp", 5, 5);  // the previous run's result, listed again
  fs::create_directory_symlink(folder.Path() / "real", folder.Path() / "link");
  settings.fields.insert_or_assign(SettingField::Left, "1");

  RunTwoWorkers({folder / "link/photo.bmp", folder / "real/new files/photo.bmp"});

  EXPECT_EQ(notifier.messages, std::vector<std::string>{"The result would replace another source of this run: \"" +
                                                         folder / "link/new files/photo.bmp" + "\""});
  EXPECT_EQ(WidthOf(folder / "real/new files/photo.bmp"), 5);
  EXPECT_EQ(WidthOf(folder / "real/new files/new files/photo.bmp"), 4);
}

// A result finished ahead of its turn has no name on disk until its turn: a
// process killed meanwhile leaves nothing behind.
TEST_F(BatchDriverTest, AResultWaitingForItsTurnHasNoName) {
  const std::string source = Source("a.bmp", 3, 3);
  testing::RecordingNotifier quiet;
  PreparedEntry prepared = PrepareEntry(source, settings, quiet);
  ASSERT_EQ(prepared.outcome, PreparedEntry::Outcome::Ready);
  EXPECT_TRUE(fs::is_empty(folder.Path() / "new files"));
  prepared.result->MoveIntoPlace();
  EXPECT_EQ(WidthOf(folder / "new files/a.bmp"), 3);
}
#else
// Windows compares names without regard to letter case: a source spelled in
// other letters is still a source of the run, never replaced.
TEST_F(BatchDriverTest, AnotherSourceSpelledInOtherLettersIsNeverReplaced) {
  Source("p/photo.bmp", 1600, 1200);
  Source("p/new files/photo.bmp", 5, 5);  // the previous run's result, listed again
  settings.fields.insert_or_assign(SettingField::Left, "1");

  RunTwoWorkers({folder / "p/photo.bmp", folder / "P/New Files/photo.bmp"});

  EXPECT_EQ(notifier.messages, std::vector<std::string>{"The result would replace another source of this run: \"" +
                                                         folder / "p/new files/photo.bmp" + "\""});
  EXPECT_EQ(WidthOf(folder / "p/new files/photo.bmp"), 5);
  EXPECT_EQ(WidthOf(folder / "p/new files/new files/photo.bmp"), 4);
}
#endif

// Counts, at each file's turn, the temporary result files in one folder.
class TemporaryFileCounter final : public EntryReporter {
 public:
  explicit TemporaryFileCounter(fs::path folder) : folder_(std::move(folder)) {}
  void Report(std::size_t, std::size_t, const std::string&, const EntryOutcome&) override {
    int count = 0;
    for (const auto& file : fs::directory_iterator(folder_)) {
      count += file.path().extension() == ".part" ? 1 : 0;
    }
    most = std::max(most, count);
  }
  int most = 0;

 private:
  fs::path folder_;
};

// Results finished ahead of a slow first file wait for their turn; where they
// wait under temporary names, no more than one per worker exists at a time,
// so a run killed then leaves no more behind.
TEST_F(BatchDriverTest, AtMostOneTemporaryFilePerWorkerWaitsForItsTurn) {
  std::vector<std::string> entries{Source("first.bmp", 3000, 2000)};
  for (int i = 0; i < 16; ++i) entries.push_back(Source(Numbered("small", i) + ".bmp", 4, 4));
  settings.fields.insert_or_assign(SettingField::Left, "1");
  TemporaryFileCounter counter(folder.Path() / "new files");

  RunBatch(entries, settings, counter, RunOptions{{}, 4});

  EXPECT_LE(counter.most, 4);
  EXPECT_EQ(WidthOf(folder / "new files/small15.bmp"), 3);
}

// An empty "New value" is filled in by the first file that gets that far; no
// later file starts before, so every one is scaled to it.
TEST_F(BatchDriverTest, TheFillInOfAnEarlierFileReachesEveryLaterOne) {
  std::vector<std::string> entries{folder / "gone.bmp"};
  for (int i = 0; i < 6; ++i) entries.push_back(Source(Numbered("f", i) + ".bmp", 40 - i, 8));
  settings.choice = ResizeChoice::Width;
  settings.fields[SettingField::NewValue] = "";

  RunTwoWorkers(entries);

  EXPECT_EQ(settings.FieldText(SettingField::NewValue), "40");
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(WidthOf(folder / (Numbered("new files/f", i) + ".bmp")), 40);
  }
}

// Paces the opening of sources' rows: the first file's rows are opened only
// once the second file's are, or after a while in which they were not.
class OpensInTurn {
 public:
  static void Expect(std::string first, std::string second) {
    const std::lock_guard<std::mutex> lock(mutex_);
    first_ = std::move(first);
    second_ = std::move(second);
    secondOpened_ = false;
    firstWaitedInVain_ = false;
  }
  static std::unique_ptr<RowSource> Open(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (path == second_) {
      secondOpened_ = true;
      opened_.notify_all();
    } else if (path == first_) {
      const auto secondOpened = [] { return secondOpened_; };
      firstWaitedInVain_ = !opened_.wait_for(lock, std::chrono::seconds(5), secondOpened);
    }
    lock.unlock();
    return OpenRowSource(path);
  }
  static bool FirstWaitedInVain() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return firstWaitedInVain_;
  }

 private:
  static inline std::mutex mutex_;
  static inline std::condition_variable opened_;
  static inline std::string first_, second_;
  static inline bool secondOpened_ = false;
  static inline bool firstWaitedInVain_ = false;
};

// Both workers take a file from the start: two files in two folders are
// worked on at once, never one after the other while a worker sleeps.
TEST_F(BatchDriverTest, TwoFilesInTwoFoldersAreWorkedOnAtOnceFromTheStart) {
  RunOptions options{{}, 2};
  options.batch.openRows = OpensInTurn::Open;
  for (int round = 0; round < 20; ++round) {
    const std::string first = Source(Numbered("a", round) + "/photo.bmp", 4, 4);
    const std::string second = Source(Numbered("b", round) + "/photo.bmp", 4, 4);
    OpensInTurn::Expect(first, second);
    const RunTotals totals = RunBatchNotifying({first, second}, settings, notifier, options);
    EXPECT_EQ(totals.written, 2u);
    EXPECT_FALSE(OpensInTurn::FirstWaitedInVain()) << "round " << round;
  }
}

// Two workers' whole-picture reads that would pass the budget together: the
// second waits until the first is done instead of answering "Not enough memory".
TEST(SharedReadBudgetTest, AReadWaitsForRoomTheOthersHold) {
  const ReadNeed most{0, kReadBudgetBytes / 3 * 2};
  std::promise<void> firstHolds;
  std::promise<void> firstMayEnd;
  std::thread first([&] {
    const SharedReadBudget share;
    RequireReadBudget(1, 1, most);
    firstHolds.set_value();
    firstMayEnd.get_future().wait();
  });
  firstHolds.get_future().wait();
  auto second = std::async(std::launch::async, [&] {
    const SharedReadBudget share;
    RequireReadBudget(1, 1, most);
  });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  firstMayEnd.set_value();
  EXPECT_NO_THROW(second.get());
  first.join();
  // Alone, a read never waits, and a need beyond the budget is still refused at once.
  const SharedReadBudget alone;
  EXPECT_NO_THROW(RequireReadBudget(1, 1, most));
  EXPECT_THROW(RequireReadBudget(1, 1, ReadNeed{kReadBudgetBytes + 1, 0}), ImageError);
}

std::vector<std::uint8_t> PhotoJpeg(int width, int height, bool progressive) {
  testing::JpegFixture jpeg;
  jpeg.width = width, jpeg.height = height, jpeg.storedColourSpace = JCS_YCbCr;
  jpeg.hSampling = 1, jpeg.vSampling = 1;
  jpeg.progressive = progressive;
  jpeg.samples = testing::PhotoLikeRgb(width, height, 3);
  return testing::EncodeJpegFixture(jpeg);
}

// Streamed progressive reads (their coefficients), whole reads and pictures
// turned upright (both rasters) on two workers, with room for one large read
// at a time: each read takes its room, and together they never hold more.
TEST_F(BatchDriverTest, ReadsOnSeveralWorkersHoldNoMoreThanTheBudgetTogether) {
  const std::vector<std::uint8_t> progressive = PhotoJpeg(480, 360, true);
  const std::vector<std::uint8_t> turned = testing::WithSegment(PhotoJpeg(480, 360, false),
                                                                testing::ExifSegment(6));
  std::vector<std::string> entries;
  for (int i = 0; i < 3; ++i) {
    entries.push_back(folder / Numbered("progressive", i) + ".jpg");
    testing::WriteBytes(entries.back(), progressive);
    entries.push_back(folder / Numbered("turned", i) + ".jpg");
    testing::WriteBytes(entries.back(), turned);
  }
  // A progressive read's decoder, or an oriented one's two pictures, with the
  // decoder's tables, take 1.4 and 1.7 MB: never two of them at once.
  const std::int64_t budget = (5 << 20) / 2;
  const ReadBudgetForTests room(budget);
  RunOptions options{{}, 2};
  options.batch.autoOrient = true;
  const RunTotals totals = RunBatchNotifying(entries, settings, notifier, options);
  EXPECT_EQ(totals.written, entries.size());
  EXPECT_LE(room.PeakHeld(), budget);
  EXPECT_GE(room.PeakHeld(), 2 * DevicePictureBytes(480, 360));
  EXPECT_GE(room.PeakHeld(), std::int64_t{480 / 8} * (360 / 8) * 3 * 128);
}

// The note of a JPEG decoded past its early end rides with the entry's outcome
// for crovanta-batch; the window's run writes the file and says nothing, as it
// always has.
TEST_F(BatchDriverTest, AJpegWhoseDataEndsEarlyIsWrittenAndNotedOnlyInTheOutcome) {
  std::vector<std::uint8_t> cut = PhotoJpeg(64, 48, false);
  cut.resize(cut.size() / 2);
  cut.insert(cut.end(), {0xFF, 0xD9});
  const std::string source = folder / "cut.jpg";
  testing::WriteBytes(source, cut);
  const RunTotals totals = RunBatchNotifying({source}, settings, notifier);
  EXPECT_EQ(totals.written, 1u);
  EXPECT_TRUE(notifier.messages.empty());
  PreparedEntry prepared = PrepareEntry(source, settings, notifier);
  ASSERT_EQ(prepared.damage.size(), 1u);
  EXPECT_EQ(prepared.damage[0].rfind("decoded with damage: its data ends early", 0), 0u);
}


// A reporter that asks for a stop when the entry at `stopAt` is concluded.
class StoppingReporter final : public EntryReporter {
 public:
  StoppingReporter(RunStop& stop, std::size_t stopAt) : stop_(stop), stopAt_(stopAt) {}
  void Report(std::size_t index, std::size_t, const std::string&, const EntryOutcome&) override {
    concluded.push_back(index);
    if (index == stopAt_) stop_.Request();
  }
  std::vector<std::size_t> concluded;

 private:
  RunStop& stop_;
  std::size_t stopAt_;
};

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
  std::ranges::sort(names);
  return names;
}

// A stop concludes what the workers have started, in file order, and starts
// nothing more: the results are those of the first files and no others, whole,
// with no temporary file left, however many workers ran ahead.
TEST_F(BatchDriverTest, AStopConcludesTheFilesStartedAndStartsNoOther) {
  for (const unsigned workers : {1u, 2u, 4u}) {
    const std::string place = Numbered("workers", int(workers));
    std::vector<std::string> entries;
    for (int i = 0; i < 20; ++i) entries.push_back(Source(place + "/" + Numbered("p", 10 + i) + ".bmp", 6, 4));
    RunStop stop;
    StoppingReporter reporter(stop, 2);
    RunOptions options{{}, workers};
    options.stop = &stop;
    const RunTotals totals = RunBatch(entries, settings, reporter, options);

    const std::size_t done = reporter.concluded.size();
    SCOPED_TRACE(::testing::Message() << workers << " workers, " << done << " done");
    EXPECT_GE(done, 3u);
    EXPECT_LE(done, 3u + 2 * workers);  // no more than were in flight when the stop came
    EXPECT_EQ(totals.written, done);
    EXPECT_FALSE(totals.stopped) << "stopped for an error";
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < done; ++i) expected.push_back(Numbered("p", 10 + int(i)) + ".bmp");
    EXPECT_EQ(NamesIn(folder.Path() / place / "new files"), expected);
    for (const std::string& name : expected) EXPECT_EQ(WidthOf(folder / (place + "/new files/" + name)), 6);
  }
}

TEST_F(BatchDriverTest, AStopAskedBeforeTheRunStartsNoFile) {
  const std::string entry = Source("early/photo.bmp", 4, 4);
  for (const unsigned workers : {1u, 2u}) {
    RunStop stop;
    stop.Request();
    StoppingReporter reporter(stop, 0);
    RunOptions options{{}, workers};
    options.stop = &stop;
    RunBatch({entry, entry}, settings, reporter, options);
    EXPECT_TRUE(reporter.concluded.empty());
    EXPECT_FALSE(fs::exists(folder.Path() / "early/new files"));
  }
}

}  // namespace
}  // namespace crovanta
