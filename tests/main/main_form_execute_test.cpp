// "Execute" over files in a temporary folder: results on disk, the "New value"
// fill-in, the core's messages, and the button and cursor during and after the
// run, also when an error ends it.
#include <QCursor>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "imaging/formats/bmp_file.h"
#include "main_form_fixture.h"

namespace crovanta::testing {
namespace {

class ExecuteTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    ASSERT_TRUE(std::filesystem::is_directory(folder.Path()));
    // While a box is up the run is still going: record what the user sees then.
    desktop.onBox = [this] {
      startEnabledAtBox.push_back(form->StartBt->isEnabled());
      const QCursor* cursor = QApplication::overrideCursor();
      cursorAtBox.push_back(cursor ? std::optional(cursor->shape()) : std::nullopt);
    };
  }

  QString Bitmap(const QString& name, int width, int height) {
    WorkBitmap bitmap;
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    const QString path = PathIn(folder, name);
    SaveBitmapFile(bitmap, path.toStdString());
    return path;
  }

  QString Junk(const QString& name) {
    const QString path = PathIn(folder, name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BM not a picture at all");
    return path;
  }

  QString Result(const QString& name) const { return PathIn(folder, "new files/" + name); }

  static QSize SizeOf(const QString& path) {
    WorkBitmap bitmap;
    ReadBmpFile(path.toStdString(), bitmap);
    return {bitmap.Width(), bitmap.Height()};
  }

  void Execute() { QTest::mouseClick(form->StartBt, Qt::LeftButton); }

  TempFolder folder;
  std::vector<bool> startEnabledAtBox;
  std::vector<std::optional<Qt::CursorShape>> cursorAtBox;
};

TEST_F(ExecuteTest, WritesEveryResultAndFillsNewValueFromTheFirstPicture) {
  const QString unsupported = PathIn(folder, "scan.tif");
  QFile(unsupported).open(QIODevice::WriteOnly);
  AddThroughDialog({Bitmap("a.bmp", 40, 30), unsupported, PathIn(folder, "gone.bmp"),
                    Bitmap("b.bmp", 60, 30)});
  form->LeftEdit->setText("4");
  form->RightEdit->setText("6");
  form->TopEdit->setText("");  // an empty edge counts as 0
  QTest::mouseClick(form->WidthRadio, Qt::LeftButton);
  ASSERT_TRUE(form->ResizeEdit->text().isEmpty());

  Execute();

  EXPECT_EQ(form->ResizeEdit->text(), "30");
  EXPECT_EQ(SizeOf(Result("a.bmp")), QSize(30, 30));
  EXPECT_EQ(SizeOf(Result("b.bmp")), QSize(30, 18));  // 50 x 30 scaled to the filled-in width
  EXPECT_FALSE(QFile::exists(Result("scan.tif")));
  EXPECT_FALSE(QFile::exists(Result("gone.bmp")));
  EXPECT_EQ(desktop.messages, QStringList({"File type not supported: \"" + unsupported + "\""}));
  EXPECT_TRUE(desktop.errors.isEmpty());
  // The message came mid-run: button disabled, wait cursor; both back afterwards.
  EXPECT_EQ(startEnabledAtBox, std::vector<bool>({false}));
  EXPECT_EQ(cursorAtBox, (std::vector<std::optional<Qt::CursorShape>>{Qt::WaitCursor}));
  EXPECT_TRUE(form->StartBt->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ExecuteTest, EdgesTooLargeForOnePictureSkipItWithTheMessageAndTheRunGoesOn) {
  AddThroughDialog({Bitmap("small.bmp", 10, 10), Bitmap("large.bmp", 50, 40)});
  form->TopEdit->setText("5");
  form->BottomEdit->setText("5");
  Execute();
  EXPECT_EQ(desktop.messages,
            QStringList({"The edge cutting values are greater than the size of the image. Cannot continue..."}));
  EXPECT_FALSE(QFile::exists(Result("small.bmp")));
  EXPECT_EQ(SizeOf(Result("large.bmp")), QSize(50, 30));
}

TEST_F(ExecuteTest, AnErrorEndsTheRunInTheErrorBoxWithButtonAndCursorBack) {
  const QString first = Bitmap("first.bmp", 20, 20);
  const QString damaged = Junk("damaged.bmp");
  const QString last = Bitmap("last.bmp", 20, 20);
  AddThroughDialog({first, damaged, last});
  Execute();

  ASSERT_EQ(desktop.errors.size(), 1);
  EXPECT_EQ(desktop.errors[0], "Bitmap image is not valid.");
  // The guards are undone before the box shows.
  EXPECT_EQ(startEnabledAtBox, std::vector<bool>({true}));
  EXPECT_EQ(cursorAtBox, (std::vector<std::optional<Qt::CursorShape>>{std::nullopt}));
  EXPECT_TRUE(form->StartBt->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(QFile::exists(Result("first.bmp")));
  EXPECT_FALSE(QFile::exists(Result("last.bmp")));
  EXPECT_EQ(Rows(), QStringList({first, damaged, last}));

  // A second run replaces the results and stops at the same entry.
  Execute();
  EXPECT_EQ(desktop.errors.size(), 2);
  EXPECT_TRUE(form->StartBt->isEnabled());
}

// Input that arrives while a run is busy, here posted while its message box is
// up, meets the controls the run holds.
class InputDuringRunTest : public ExecuteTest {
 protected:
  void SetUp() override {
    ExecuteTest::SetUp();
    unsupported = PathIn(folder, "scan.tif");
    QFile(unsupported).open(QIODevice::WriteOnly);
    AddThroughDialog({unsupported, Bitmap("a.bmp", 20, 20), Bitmap("b.bmp", 20, 20)});
  }

  // The run, with `input` made while its message box is up, and the event loop after it.
  void ExecuteWhileUserActs(std::function<void()> input) {
    desktop.onBox = [input, made = false]() mutable {
      if (!std::exchange(made, true)) input();
    };
    Execute();
    QCoreApplication::processEvents();
  }

  static void PostClick(QWidget* target) {
    const QPointF centre = QRectF(target->rect()).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QCoreApplication::postEvent(
          target, new QMouseEvent(type, centre, target->mapToGlobal(centre), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier));
    }
  }

  static void PostKey(QWidget* target, Qt::Key key) {
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
  }

  QString unsupported;
};

TEST_F(InputDuringRunTest, AClickOnTheGreyedExecuteIsLost) {
  ExecuteWhileUserActs([this] { PostClick(form->StartBt); });
  // One run: one message, and the button ready for the next run.
  EXPECT_EQ(desktop.messages.size(), 1);
  EXPECT_TRUE(form->StartBt->isEnabled());
}

TEST_F(InputDuringRunTest, KeysAndClicksForTheListAreIgnoredDuringTheRun) {
  // The run's list stays as it was run: Delete with a selection is lost, and
  // so is a double-click that would open the preview.
  form->FileList->item(2)->setSelected(true);
  ExecuteWhileUserActs([this] {
    PostKey(form->FileList, Qt::Key_Delete);
    PostClick(form->FileList->viewport());
    PostClick(form->StartBt);
  });
  EXPECT_EQ(desktop.messages.size(), 1);
  EXPECT_EQ(Rows(), QStringList({unsupported, PathIn(folder, "a.bmp"), PathIn(folder, "b.bmp")}));
  EXPECT_TRUE(form->StartBt->isEnabled());

  // After the run the key takes effect again.
  QTest::keyClick(form->FileList, Qt::Key_Delete);
  EXPECT_EQ(Rows(), QStringList({unsupported, PathIn(folder, "a.bmp")}));
}

// What a run over a mixed list leaves for the user to see, with the folder's
// own path taken out so that runs in two folders compare.
struct MixedRun {
  QStringList boxes;               // messages and errors, in the order they showed
  std::vector<QStringList> filesAtBoxes;  // the results in place while each box showed
  QString newValue;
  QStringList rows;
  std::map<QString, QByteArray> files;  // every file afterwards, by its path inside the folder

  bool operator==(const MixedRun&) const = default;
};

QStringList FilesUnder(const std::filesystem::path& root) {
  QStringList files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) {
      files << QString::fromStdString(std::filesystem::relative(item.path(), root).generic_string());
    }
  }
  files.sort();
  return files;
}

// The results in place: a result a worker finished ahead of its turn is
// nameless on Linux, but where the system has no nameless files it waits under
// the worker's temporary name (".crovanta-<process>-<number>.part") meanwhile.
QStringList ResultsUnder(const std::filesystem::path& root) {
  QStringList files = FilesUnder(root);
#ifdef _WIN32
  files.removeIf([](const QString& name) {
    return name.startsWith(".crovanta-") && name.endsWith(".part");
  });
#endif
  return files;
}

class MixedListTest : public ExecuteTest {
 protected:
  // Every kind of entry the run treats apart, and a damaged file that stops it
  // before the last one.
  MixedRun RunMixedList(unsigned workers) {
    TempFolder place;
    const auto in = [&](const QString& name) { return PathIn(place, name); };
    const auto bitmap = [&](const QString& name, int width, int height) {
      WorkBitmap picture;
      picture.Reset(width, height, PixelFormat::Bgr24, InitialPixels::White);
      for (int y = 0; y < height; ++y) picture.ScanLine(y)[0] = std::uint8_t(y * 7);
      SaveBitmapFile(picture, in(name).toStdString());
      return in(name);
    };
    QFile(in("scan.tif")).open(QIODevice::WriteOnly);
    std::filesystem::create_directory(place.Path() / "album");
    const QStringList list{in("scan.tif"),  in("gone.bmp"), bitmap("a.bmp", 40, 30),
                           in("album"),     in("new files/a.bmp"), bitmap("b.bmp", 60, 32),
                           bitmap("tiny.bmp", 3, 3), bitmap("c.bmp", 50, 44),
                           [&] { QFile junk(in("damaged.bmp")); junk.open(QIODevice::WriteOnly);
                                 junk.write("BM not a picture"); return in("damaged.bmp"); }(),
                           bitmap("after.bmp", 20, 20)};

    form = std::make_unique<TMainForm>();
    form->show();
    form->BatchWorkers = workers;
    desktop.messages.clear();
    desktop.errors.clear();
    AddThroughDialog(list);
    form->LeftEdit->setText("2");
    form->RightEdit->setText("3");
    QTest::mouseClick(form->WidthRadio, Qt::LeftButton);

    MixedRun run;
    const QString prefix = QtPath(place.Path() / "");
    desktop.onBox = [&] {
      run.filesAtBoxes.push_back(ResultsUnder(place.Path() / "new files"));
    };
    Execute();
    for (const QString& text : desktop.messages + desktop.errors) run.boxes << QString(text).replace(prefix, "");
    run.newValue = form->ResizeEdit->text();
    for (const QString& row : Rows()) run.rows << QString(row).replace(prefix, "");
    for (const QString& name : FilesUnder(place.Path())) {
      QFile file(in(name));
      file.open(QIODevice::ReadOnly);
      run.files[name] = file.readAll();
    }
    return run;
  }
};

TEST_F(MixedListTest, FourWorkersShowAndWriteWhatOneWorkerDoes) {
  const MixedRun one = RunMixedList(1);
  const MixedRun four = RunMixedList(4);

  EXPECT_EQ(one.boxes, QStringList({"File type not supported: \"scan.tif\"",
                                    "The edge cutting values are greater than the size of the image. Cannot continue...",
                                    "Bitmap image is not valid."}));
  EXPECT_EQ(one.newValue, "35");
  EXPECT_TRUE(one.files.count("new files/new files/a.bmp")) << "the earlier result was read";
  EXPECT_FALSE(one.files.count("new files/after.bmp"));
  EXPECT_EQ(four.boxes, one.boxes);
  EXPECT_EQ(four.filesAtBoxes, one.filesAtBoxes);
  EXPECT_EQ(four.newValue, one.newValue);
  EXPECT_EQ(four.rows, one.rows);
  EXPECT_TRUE(four.files == one.files);
}

}  // namespace
}  // namespace crovanta::testing
