// UpdatePreview driven from the main window: which entry it shows, what the
// settings make of it, and what files that yield nothing or fail leave behind.
#include <QFile>
#include <QPointer>

#include "common/preview_fixtures.h"
#include "imaging/formats/bmp_file.h"
#include "main_form_fixture.h"
#include "preview/prev_form.h"

namespace crovanta::testing {
namespace {


// Red is used for every source picture and differs from the caption and text colours below, so
// finding red in a rendered window means the picture itself was painted.
const QColor kPicture{255, 0, 0};
const QColor kYellow{255, 255, 0};
const QColor kAqua{0, 255, 255};
const QColor kWhite{255, 255, 255};

// Counts the refresh requests the preview receives.
class RefreshCounter : public QObject {
 public:
  int refreshes = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    // The refresh is an ordinary Qt event with its own type. Returning false below lets it go on
    // to the preview, so counting does not change what the window does.
    if (event->type() == WM_PREVIEW_REFRESH) ++refreshes;
    return false;
  }
};

class UpdatePreviewTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // folder that does not exist.
    ASSERT_TRUE(std::filesystem::is_directory(folder_.Path()));
  }

  // A BMP source of the given size in a single colour; returns its path.
  QString Picture(const QString& name, int width, int height) {
    const QString path = PathIn(folder_, name);
    SaveBitmapFile(SolidPicture(width, height, kPicture), path.toStdString());
    return path;
  }

  QString FileWith(const QString& name, const QByteArray& bytes) {
    const QString path = PathIn(folder_, name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is closed, and so flushed, when `file` goes out of scope; the bytes are on disk
    // before the caller lists the path.
    file.write(bytes);
    return path;
  }

  // Appends, so a second call leaves the earlier entry in the list and moves the current row to
  // the new one.
  void MakeCurrent(const QString& path) {
    form->FileList->addItem(path);
    form->FileList->setCurrentRow(form->FileList->count() - 1);
  }

  // "Preview changes", then the message loop delivers the refresh.
  void PressPreview() {
    QTest::mouseClick(form->PrevBt, Qt::LeftButton);
    QApplication::processEvents();
  }

  // Both helpers dereference PrevForm, so the preview must be open. An empty Bmp gives 0 x 0.
  QSize Shown() const { return {PrevForm->Bmp->Width(), PrevForm->Bmp->Height()}; }
  // The size of the picture as read, before cutting and resizing: with 10 rows cut from an 80 x 60
  // source this stays 80 x 60 while Shown() is 80 x 50.
  QSize Source() const { return {PrevForm->OrigWid, PrevForm->OrigHei}; }

  TempFolder folder_;
};

TEST_F(UpdatePreviewTest, ShowsTheEntryWithTheFocusRectangleEvenWhenNothingIsSelected) {
  // The two sizes differ, so the size shown tells which row was taken.
  form->FileList->addItems({Picture("big.bmp", 90, 70), Picture("small.bmp", 100, 50)});
  // The Clear flag moves the current row to 1 and drops the selection, which separates the two
  // notions the test has to tell apart.
  form->FileList->setCurrentRow(1, QItemSelectionModel::Clear);
  ASSERT_TRUE(form->FileList->selectedItems().isEmpty());
  PressPreview();
  ASSERT_NE(PrevForm, nullptr);
  EXPECT_EQ(Shown(), QSize(100, 50));
  EXPECT_EQ(Source(), QSize(100, 50));
  const QImage image = Render(*PrevForm);
  // The picture is centred in the 320 x 240 window: (320 - 100) / 2 = 110 and (240 - 50) / 2 = 95.
  EXPECT_EQ(BoundsOf(image, kPicture), QRect(110, 95, 100, 50));
  EXPECT_EQ(ColourAt(image, 6, 6), kWhite);  // not modified
}

// Rows added by a user have never been clicked; the first one has the focus
// rectangle all the same, as in a list box.
enum class AddedBy { Dialog, Drop };

class UntouchedListTest : public UpdatePreviewTest,
                          public ::testing::WithParamInterface<AddedBy> {};

TEST_P(UntouchedListTest, ShowsTheFirstEntry) {
  const QStringList paths{Picture("first.bmp", 90, 70), Picture("second.bmp", 100, 50)};
  if (GetParam() == AddedBy::Dialog)
    AddThroughDialog(paths);
  else
    ASSERT_TRUE(DropFiles(form.get(), paths));
  PressPreview();
  ASSERT_NE(PrevForm, nullptr);
  EXPECT_EQ(Shown(), QSize(90, 70));
  // Showing the first entry must not select it as a side effect.
  EXPECT_TRUE(form->FileList->selectedItems().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, UntouchedListTest,
                         ::testing::Values(AddedBy::Dialog, AddedBy::Drop),
                         [](const auto& added) {
                           // The returned text becomes the end of the test's name, so it must be
                           // unique within the suite and free of spaces.
                           return added.param == AddedBy::Dialog ? "Dialog" : "Drop";
                         });

struct SettingsCase {
  QString top;
  bool byWidth;
  QString newValue;
  QSize shown;
  // The expected colour of the caption box at pixel (6, 6): yellow for a result that was cut or
  // made smaller, aqua for one made larger; an unmodified picture has white.
  QColor captionBox;
};

class PreviewSettingsTest : public UpdatePreviewTest,
                            public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(PreviewSettingsTest, ShowsWhatExecuteWouldWrite) {
  const SettingsCase& c = GetParam();
  MakeCurrent(Picture("photo.bmp", 80, 60));
  form->TopEdit->setText(c.top);
  if (c.byWidth) QTest::mouseClick(form->WidthRadio, Qt::LeftButton);
  form->ResizeEdit->setText(c.newValue);
  PressPreview();
  EXPECT_EQ(Shown(), c.shown);
  EXPECT_EQ(Source(), QSize(80, 60));
  EXPECT_EQ(ColourAt(Render(*PrevForm), 6, 6), c.captionBox);
}

// From 80 x 60: cutting 10 at the top leaves 80 x 50; width 40 halves both sides to 40 x 30; width
// 100 is a factor of 1.25, giving 100 x 75.
INSTANTIATE_TEST_SUITE_P(Settings, PreviewSettingsTest,
                         ::testing::Values(SettingsCase{"10", false, "", {80, 50}, kYellow},
                                           SettingsCase{"0", true, "40", {40, 30}, kYellow},
                                           SettingsCase{"0", true, "100", {100, 75}, kAqua}));

TEST_F(UpdatePreviewTest, KeepsItsPictureUntilAskedAgain) {
  MakeCurrent(Picture("photo.bmp", 80, 60));
  PressPreview();
  const QPointer<TPrevForm> window = PrevForm;
  form->TopEdit->setText("20");
  // Gives a refresh wrongly caused by the edit the chance to arrive; without this the next check
  // would pass even if one had been posted.
  QApplication::processEvents();
  EXPECT_EQ(Shown(), QSize(80, 60));

  PressPreview();
  // A QPointer turns null when its object is destroyed, so equality proves that the same window
  // was reused, not closed and made anew.
  EXPECT_EQ(PrevForm, window.data());
  EXPECT_EQ(Shown(), QSize(80, 40));
}

TEST_F(UpdatePreviewTest, EmptyListShowsNoImageText) {
  PressPreview();
  ASSERT_NE(PrevForm, nullptr);
  EXPECT_TRUE(PrevForm->Bmp->IsEmpty());
  EXPECT_TRUE(BoundsOf(Render(*PrevForm), kYellow).isValid());
}

enum class Entry { Missing, Text, Picture80x60 };

struct NothingProducedCase {
  Entry entry;
  QString top;
  QString message;   // the start of the box's text; empty: no box
  // Stays 0 x 0 when no picture could be read, but holds the real size when reading worked and
  // only the settings left nothing.
  QSize source;
};

class NothingProducedTest : public UpdatePreviewTest,
                            public ::testing::WithParamInterface<NothingProducedCase> {};

TEST_P(NothingProducedTest, ToldWhyThenNoImageSelected) {
  const NothingProducedCase& c = GetParam();
  // A picture is shown first, so that an empty preview at the end is the work of the second press
  // and not just the starting state.
  MakeCurrent(Picture("earlier.bmp", 80, 60));
  PressPreview();
  RefreshCounter counter;
  // Installed after the first press, so the refresh of the earlier picture is not counted.
  PrevForm->installEventFilter(&counter);

  switch (c.entry) {
    case Entry::Missing: MakeCurrent(PathIn(folder_, "gone.bmp")); break;
    case Entry::Text: MakeCurrent(FileWith("notes.txt", "just text")); break;
    case Entry::Picture80x60: MakeCurrent(Picture("photo.bmp", 80, 60)); break;
  }
  form->TopEdit->setText(c.top);
  PressPreview();

  // Fatal, because the next check indexes messages[0].
  ASSERT_EQ(desktop.messages.size(), c.message.isEmpty() ? 0 : 1);
  if (!c.message.isEmpty()) {
    EXPECT_TRUE(desktop.messages[0].startsWith(c.message)) << desktop.messages[0].toStdString();
  }
  EXPECT_TRUE(desktop.errors.isEmpty());
  EXPECT_TRUE(PrevForm->Bmp->IsEmpty());
  EXPECT_EQ(Source(), c.source);
  // One press means one refresh, also when there is no picture to show.
  EXPECT_EQ(counter.refreshes, 1);
}

// The last case is a good file: cutting 60 of its 60 rows leaves none, so the message concerns the
// settings and the source size is kept.
INSTANTIATE_TEST_SUITE_P(
    Entries, NothingProducedTest,
    ::testing::Values(
        NothingProducedCase{Entry::Missing, "0", "", {0, 0}},
        NothingProducedCase{Entry::Text, "0", "File type not supported: ", {0, 0}},
        NothingProducedCase{Entry::Picture80x60, "60", "The edge cutting values are greater",
                            {80, 60}}));

// The picture the preview shows and whether it shows no picture, as painted.
bool ShowsPicture(const QImage& image) { return BoundsOf(image, kPicture).isValid(); }
// Yellow is also the caption colour of a changed picture, so this proves the text only together
// with a check that no picture is shown.
bool ShowsNoImageText(const QImage& image) { return BoundsOf(image, kYellow).isValid(); }

TEST_F(UpdatePreviewTest, DamagedFileIsReportedAndLeavesThePreviewEmpty) {
  MakeCurrent(Picture("earlier.bmp", 80, 60));
  PressPreview();
  // The "BM" signature is right and the 62 bytes are more than the 54 of the usual BMP headers,
  // but every header field after the signature is filled with 0xff. Unlike plain text, this is
  // reported as an error, not as an unsupported type.
  MakeCurrent(FileWith("damaged.bmp", QByteArray("BM") + QByteArray(60, '\xff')));
  PressPreview();

  EXPECT_EQ(desktop.errors.size(), 1);
  EXPECT_TRUE(PrevForm->Bmp->IsEmpty());
  EXPECT_EQ(Source(), QSize(0, 0));
  const QImage image = Render(*PrevForm);
  EXPECT_FALSE(ShowsPicture(image));
  EXPECT_TRUE(ShowsNoImageText(image));
}

TEST_F(UpdatePreviewTest, WhileTheNextPictureIsMadeTheLastIsGoneAndTheCursorWaits) {
  MakeCurrent(Picture("earlier.bmp", 80, 60));
  PressPreview();
  ASSERT_TRUE(ShowsPicture(Render(*PrevForm)));

  // The edge message comes after the source was read, while the result is made.
  MakeCurrent(Picture("next.bmp", 80, 60));
  form->TopEdit->setText("60");
  // Both start as false, so the test also fails if the box never opens and the callback never
  // runs.
  bool emptyMeanwhile = false;
  bool waitCursor = false;
  // Runs inside the PressPreview call below, while the message box is up; it only records what it
  // sees, and the checks follow once the press has returned.
  desktop.onBox = [&] {
    const QImage shown = PrevForm->grab().toImage();  // what the last paint left on screen
    emptyMeanwhile = PrevForm->Bmp->IsEmpty() && Source() == QSize(0, 0) &&
                     !ShowsPicture(shown) && ShowsNoImageText(shown);
    const QCursor* cursor = QApplication::overrideCursor();
    waitCursor = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
  };
  PressPreview();
  ASSERT_EQ(desktop.messages.size(), 1);
  EXPECT_TRUE(emptyMeanwhile);
  EXPECT_TRUE(waitCursor);
  // The wait cursor must be taken back even though the run ended in a message instead of a
  // picture.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// How the row the preview shows, or another one, leaves the list.
enum class Removal { ShownRowSelected, AllRowsWithNoneSelected, OtherRowSelected };

class RowRemovalTest : public UpdatePreviewTest,
                       public ::testing::WithParamInterface<Removal> {};

TEST_P(RowRemovalTest, ThePictureGoesWithItsRow) {
  // Row 0 is the other picture and row 1 the shown one; the item index chosen below relies on this
  // order.
  MakeCurrent(Picture("other.bmp", 40, 30));
  MakeCurrent(Picture("shown.bmp", 80, 60));
  PressPreview();
  ASSERT_EQ(Shown(), QSize(80, 60));

  // Clears the selection but leaves row 1 current. With nothing selected, Delete removes all rows,
  // which is the AllRowsWithNoneSelected case.
  form->FileList->clearSelection();
  if (GetParam() != Removal::AllRowsWithNoneSelected)
    form->FileList->item(GetParam() == Removal::ShownRowSelected ? 1 : 0)->setSelected(true);
  QTest::keyClick(form->FileList, Qt::Key_Delete);
  QApplication::processEvents();

  const bool shownRowRemains = GetParam() == Removal::OtherRowSelected;
  EXPECT_EQ(Shown(), shownRowRemains ? QSize(80, 60) : QSize(0, 0));
  EXPECT_EQ(Source(), shownRowRemains ? QSize(80, 60) : QSize(0, 0));
  // The repainted window must agree with the stored sizes, so a bitmap emptied or kept without a
  // matching paint is noticed.
  EXPECT_EQ(ShowsPicture(Render(*PrevForm)), shownRowRemains);
}

INSTANTIATE_TEST_SUITE_P(Removals, RowRemovalTest,
                         ::testing::Values(Removal::ShownRowSelected,
                                           Removal::AllRowsWithNoneSelected,
                                           Removal::OtherRowSelected),
                         [](const auto& removal) {
                           switch (removal.param) {
                             case Removal::ShownRowSelected: return "ShownRow";
                             case Removal::AllRowsWithNoneSelected: return "AllRows";
                             case Removal::OtherRowSelected: return "OtherRow";
                           }
                           return "";
                         });

TEST_F(UpdatePreviewTest, PreviewClosedWhileAMessageIsOpenIsLeftAlone) {
  MakeCurrent(FileWith("notes.txt", "just text"));
  desktop.onBox = [] {
    PrevForm->close();
    // Closing only schedules the window's deletion; sending the deferred delete here destroys it
    // while the press that opened the box is still under way.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  PressPreview();
  EXPECT_EQ(desktop.messages.size(), 1);
  // The rest of the press must neither touch the destroyed window nor open a new one.
  EXPECT_EQ(PrevForm, nullptr);
  EXPECT_TRUE(desktop.errors.isEmpty());
}

TEST_F(UpdatePreviewTest, AfterClosingANewWindowShowsTheCurrentResult) {
  MakeCurrent(Picture("photo.bmp", 80, 60));
  PressPreview();
  PrevForm->close();
  // Without this the window could outlive close(), and the next press would not start from a null
  // PrevForm.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(PrevForm, nullptr);

  form->TopEdit->setText("30");
  PressPreview();
  ASSERT_NE(PrevForm, nullptr);
  EXPECT_EQ(PrevForm->size(), QSize(320, 240));
  // The setting is read at the time of the press: 60 - 30 = 30 rows.
  EXPECT_EQ(Shown(), QSize(80, 30));
}

}  // namespace
}  // namespace crovanta::testing
