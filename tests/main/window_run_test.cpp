// "Execute" as a user lives through it: the window stays alive while files are
// read, Esc stops the run after the files in flight, closing the window stops
// it first. The reads are paced by the test, so every wait is on an event of
// the run, never on time.
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QTimer>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>

#include "imaging/formats/bmp_file.h"
#include "imaging/formats/image_files.h"
#include "main_form_fixture.h"

namespace crovanta::testing {
namespace {

// Reads that wait for the test's leave: the n-th file opened stays in its read
// until n files are allowed (or a generous bound has passed, so that a failing
// test ends).
class PacedReads {
 public:
  static void Reset() {
    const std::lock_guard<std::mutex> lock(mutex_);
    allowed_ = 0;
    opened_ = 0;
  }
  static void Allow(int count) {
    const std::lock_guard<std::mutex> lock(mutex_);
    allowed_ = count;
    changed_.notify_all();
  }
  static int Opened() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return opened_;
  }
  static std::unique_ptr<RowSource> Open(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    const int mine = opened_++;
    changed_.wait_for(lock, std::chrono::seconds(30), [mine] { return mine < allowed_; });
    lock.unlock();
    return OpenRowSource(path);
  }

 private:
  static inline std::mutex mutex_;
  static inline std::condition_variable changed_;
  static inline int allowed_ = 0;
  static inline int opened_ = 0;
};

class PaintCounter final : public QObject {
 public:
  explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class WindowRunTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    PacedReads::Reset();
    form->RunRowSource = PacedReads::Open;
  }
  void TearDown() override { PacedReads::Allow(INT_MAX); }

  // Pictures p1.bmp .. pN.bmp in the list, 8 x 6 pixels each.
  QStringList AddPictures(int count) {
    QStringList paths;
    for (int i = 1; i <= count; ++i) {
      WorkBitmap picture;
      picture.Reset(8, 6, PixelFormat::Bgr24, InitialPixels::White);
      paths << PathIn(folder, QStringLiteral("p%1.bmp").arg(i));
      SaveBitmapFile(picture, paths.back().toStdString());
    }
    AddThroughDialog(paths);
    return paths;
  }

  // Presses "Execute" and does `duringRun` inside the run's event loop; every
  // read is let through after it.
  void ExecuteWhile(const std::function<void()>& duringRun) {
    bool ran = false;
    QTimer::singleShot(0, form.get(), [&] {
      ran = form->Running();
      if (ran) duringRun();
      PacedReads::Allow(INT_MAX);
    });
    QTest::mouseClick(form->StartBt, Qt::LeftButton);
    EXPECT_TRUE(ran) << "the run's event loop never turned";
  }

  static bool WaitForOpened(int count) {
    return QTest::qWaitFor([count] { return PacedReads::Opened() >= count; }, 20000);
  }

  // Every file in "new files", temporary ones included.
  QStringList Results() const {
    QStringList names;
    const std::filesystem::path results = folder.Path() / "new files";
    if (!std::filesystem::exists(results)) return names;
    for (const auto& item : std::filesystem::directory_iterator(results))
      names << QString::fromStdString(item.path().filename().string());
    names.sort();
    return names;
  }

  static QStringList FirstPictures(int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i) names << QStringLiteral("p%1.bmp").arg(i);
    names.sort();
    return names;
  }

  bool IsWhole(const QString& name) const {
    WorkBitmap result;
    ReadBmpFile(PathIn(folder, "new files/" + name).toStdString(), result);
    return result.Width() == 8 && result.Height() == 6;
  }

  TempFolder folder;
};

TEST_F(WindowRunTest, TheWindowRepaintsAndShowsTheProgressWhileAFileIsRead) {
  const QStringList pictures = AddPictures(3);
  form->FileList->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
  form->BatchWorkers = 1;
  const PaintCounter painted(form.get());

  ExecuteWhile([&] {
    PacedReads::Allow(1);
    ASSERT_TRUE(WaitForOpened(2));  // the first is done, the second in its read
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->windowTitle() == "Crovanta - 1 of 3 - Esc stops"; }));
    EXPECT_EQ(form->FileList->currentRow(), 0);
    EXPECT_TRUE(form->FileList->item(0)->isSelected());
    const int before = painted.paints;
    form->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted.paints > before; })) << "no repaint";
    for (const QWidget* held : std::initializer_list<QWidget*>{
             form->StartBt, form->AddBt, form->DelBt, form->PrevBt, form->CutGroup, form->ResizeGroup})
      EXPECT_FALSE(held->isEnabled()) << held->objectName().toStdString();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Neither a drop nor the list's keys change the run's list.
    DropFiles(form.get(), {pictures[0]});
    QTest::keyClick(form->FileList, Qt::Key_Delete);
    EXPECT_EQ(Rows(), pictures);
  });

  EXPECT_EQ(form->windowTitle(), "Crovanta");
  EXPECT_EQ(form->FileList->currentRow(), 2);
  EXPECT_EQ(form->FileList->selectedItems(), QList<QListWidgetItem*>{form->FileList->item(2)});
  EXPECT_TRUE(form->StartBt->isEnabled());
  EXPECT_TRUE(form->CutGroup->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Results(), FirstPictures(3));
  EXPECT_TRUE(desktop.messages.isEmpty());
}

// Esc while the third file is read: that file is concluded, no later one is
// started. One worker has exactly that one in flight; with more, the others'
// files in flight are concluded too, and still nothing past them.
class EscStopTest : public WindowRunTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(EscStopTest, StopsAfterTheFilesInFlight) {
  const unsigned workers = GetParam();
  AddPictures(8);
  form->BatchWorkers = workers;

  ExecuteWhile([&] {
    PacedReads::Allow(2);
    ASSERT_TRUE(WaitForOpened(3));
    QTest::keyClick(form->FileList, Qt::Key_Escape);
  });

  const QStringList results = Results();
  const int done = int(results.size());
  EXPECT_GE(done, 3);
  EXPECT_LE(done, workers == 1 ? 3 : 2 + int(workers));
  EXPECT_EQ(results, FirstPictures(done));  // nothing else: no later file, no temporary one
  for (const QString& name : results) EXPECT_TRUE(IsWhole(name)) << name.toStdString();
  EXPECT_EQ(desktop.messages,
            QStringList{QStringLiteral("Stopped: %1 of 8 files done, %2 not started.").arg(done).arg(8 - done)});
  EXPECT_TRUE(form->StartBt->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Workers, EscStopTest, ::testing::Values(1u, 3u));

TEST_F(WindowRunTest, ClosingTheWindowStopsTheRunFirstThenCloses) {
  AddPictures(4);
  form->BatchWorkers = 1;
  ExecuteWhile([&] {
    PacedReads::Allow(1);
    ASSERT_TRUE(WaitForOpened(2));
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }));
  EXPECT_EQ(Results(), FirstPictures(2));
  for (const QString& name : Results()) EXPECT_TRUE(IsWhole(name));
  EXPECT_EQ(desktop.messages, QStringList{"Stopped: 2 of 4 files done, 2 not started."});
}

}  // namespace
}  // namespace crovanta::testing
