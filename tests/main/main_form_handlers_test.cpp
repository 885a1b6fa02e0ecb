// The main window's handlers driven as a user drives them: clicks, keys,
// drops and double-clicks on the real window, the dialogs answered by a stand-in.
#include <QDir>
#include <QPointer>
#include <QTimer>

#include "about/about_form.h"
#include "common/double_click.h"
#include "imaging/formats/file_kinds.h"
#include "main_form_fixture.h"
#include "preview/prev_form.h"

namespace crovanta::testing {
namespace {

// A spot of the advertisement panel itself, between its caption and its close
// button; the caption is as wide as its text in the font at hand.
QPoint BareSpotOfAdvPanel(const TMainForm& form) {
  // With the caption at x 13 and 104 wide, its right edge is 116; with the close button at x 360
  // the spot is (116 + 360) / 2 = 238. A height of 15 lies above the product list, which starts at
  // y 25 in the panel, so the click meets no child widget.
  const int captionEnd = form.Label17->geometry().right();
  return {(captionEnd + form.AdvCloseBt->x()) / 2, 15};
}

TEST_F(MainFormTest, AddAppendsTheChosenFilesInOrderAndAppliesTheButtonRule) {
  AddThroughDialog({"/pics/b.png", "/pics/a.jpg"});
  AddThroughDialog({"/pics/a.jpg", " /pics/blank.gif "});
  EXPECT_EQ(Rows(), NativePaths({"/pics/b.png", "/pics/a.jpg", "/pics/a.jpg", " /pics/blank.gif "}));
  EXPECT_TRUE(form->DelBt->isEnabled());
  EXPECT_TRUE(form->StartBt->isEnabled());
  // One entry for every kind of the file-kind table as this build has it
  // (a build may leave the HEIC reader out), after one for them all.
  QStringList allPatterns;
  QStringList shown{QString()};
  // Entry 0 of both lists is a placeholder for the combined filter. Its text and patterns are
  // known once the loop has gathered the extensions of the whole table.
  QList<QStringList> patterns{QStringList()};
  for (const FileKindEntry& kind : FileKinds()) {
    QStringList kindPatterns;
    for (std::string_view extension : kind.extensions) {
      // The table's extensions carry their own dot, so ".jpg" becomes "*.jpg".
      kindPatterns.append("*" + QString::fromLatin1(extension));
    }
    shown.append(QString::fromLatin1(kind.filterText));
    patterns.append(kindPatterns);
    allPatterns += kindPatterns;
  }
  shown[0] = "All (" + allPatterns.join(';') + ")";
  patterns[0] = allPatterns;
  // The loop below indexes both lists by the same number, so a difference in length has to stop
  // the test here.
  ASSERT_EQ(desktop.lastFilters.size(), shown.size());
  for (qsizetype entry = 0; entry < shown.size(); ++entry) {
    EXPECT_EQ(desktop.lastFilters[entry].shown, shown[entry]);
    EXPECT_EQ(desktop.lastFilters[entry].patterns, patterns[entry]);
  }
  // The expectations above are built from the same table as the dialog's filters and would follow
  // a wrong table. These literals pin the order of the first kinds and the exact wording.
  EXPECT_TRUE(desktop.lastFilters[0].shown.startsWith("All (*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.webp"));
  EXPECT_EQ(desktop.lastFilters[1].shown, "JPEG (*.jpg)");
  // The JPEG entry shows "*.jpg" to the user but matches "*.jpeg" files as well, so text and
  // patterns are checked apart.
  EXPECT_EQ(desktop.lastFilters[1].patterns, QStringList({"*.jpg", "*.jpeg"}));
}

TEST_F(MainFormTest, CancellingTheDialogChangesNothing) {
  // No answer was queued in desktop.fileChoices, which is how a test cancels the dialog;
  // AddThroughDialog would queue one first.
  QTest::mouseClick(form->AddBt, Qt::LeftButton);
  EXPECT_EQ(desktop.dialogRuns, 1);
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_FALSE(form->StartBt->isEnabled());

  AddThroughDialog({"/pics/a.png"});
  // The queued answer was used up by the run before, so this click cancels too, now with a row in
  // the list. That row and the enabled buttons must survive.
  QTest::mouseClick(form->AddBt, Qt::LeftButton);
  EXPECT_EQ(Rows(), NativePaths({"/pics/a.png"}));
  EXPECT_TRUE(form->DelBt->isEnabled());
  EXPECT_TRUE(form->StartBt->isEnabled());
}

TEST_F(MainFormTest, InsertKeyOpensTheDialogWithOrWithoutShift) {
  QTest::keyClick(form->FileList, Qt::Key_Insert);
  QTest::keyClick(form->FileList, Qt::Key_Insert, Qt::ShiftModifier);
  // A plain letter must not open the dialog, so the count stays at the two Insert presses.
  QTest::keyClick(form->FileList, Qt::Key_A);
  EXPECT_EQ(desktop.dialogRuns, 2);
}

TEST_F(MainFormTest, DeleteRemovesTheSelectionOrWithNoneEverything) {
  AddThroughDialog({"/p/a.png", "/p/b.png", "/p/c.png", "/p/d.png"});
  // The two selected rows are not neighbours. Removing row 1 moves d.png from row 3 to row 2, so a
  // removal that went by the old row numbers would take the wrong entry or miss one.
  form->FileList->item(1)->setSelected(true);
  form->FileList->item(3)->setSelected(true);
  QTest::keyClick(form->FileList, Qt::Key_Delete);
  EXPECT_EQ(Rows(), NativePaths({"/p/a.png", "/p/c.png"}));
  EXPECT_TRUE(form->StartBt->isEnabled());

  // With nothing selected, removal means the whole list. Clearing first makes sure the click below
  // takes that path and not the one for selected rows.
  form->FileList->clearSelection();
  QTest::mouseClick(form->DelBt, Qt::LeftButton);
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_FALSE(form->DelBt->isEnabled());
  EXPECT_FALSE(form->StartBt->isEnabled());

  // The key clicks the disabled button all the same; the list stays empty.
  QTest::keyClick(form->FileList, Qt::Key_Delete);
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_FALSE(form->StartBt->isEnabled());
}

TEST_F(MainFormTest, ADoubleClickOnAButtonIsOneClick) {
  AddThroughDialog({"/p/a.png", "/p/b.png", "/p/c.png"});
  form->FileList->item(1)->setSelected(true);
  DoubleClick(form->DelBt);
  // One removal of the selected row; a second click would have removed the rest.
  EXPECT_EQ(Rows(), NativePaths({"/p/a.png", "/p/c.png"}));

  DoubleClick(form->AddBt);
  // One run came from AddThroughDialog and one from the double-click; 3 would mean that the second
  // press had counted as a click too.
  EXPECT_EQ(desktop.dialogRuns, 2);
}

// Names that are not folders are listed as dropped, whatever they name (a
// folder stands for its pictures: folder_drop_test.cpp).
TEST_F(MainFormTest, DroppedNamesAreAppendedTrimmedAndUnfiltered) {
  // The three names below are made up inside a real folder, and no file is created for them. The
  // drop has to take them by name, without looking for a picture on disk.
  TempFolder folder;
  const QString photo = PathIn(folder, "photo.png");
  const QString other = PathIn(folder, "notes.txt");
  const QString gone = PathIn(folder, "gone");
  AddThroughDialog({photo});
  // Dropped on the list, the drop reaches the window.
  EXPECT_TRUE(DropFiles(form->FileList->viewport(), {photo, gone, other + " \t", photo}));
  // The first photo was there before the drop, and the four dropped names follow in their order.
  // The photo therefore stands three times, and " \t" is gone from the end of notes.txt.
  EXPECT_EQ(Rows(), QStringList({photo, photo, gone, other, photo}));
  EXPECT_TRUE(form->StartBt->isEnabled());
}

TEST_F(MainFormTest, DropsOnTheEditsAndThePanelAddRowsToo) {
  // A line edit can take dropped text itself. The path must go to the list instead, and the edit
  // must keep its "0", as checked below.
  EXPECT_TRUE(DropFiles(form->TopEdit, {"/pics/a.bmp"}));
  EXPECT_TRUE(DropFiles(form->ProdList->viewport(), {"/pics/b.bmp"}));
  EXPECT_EQ(Rows(), NativePaths({"/pics/a.bmp", "/pics/b.bmp"}));
  EXPECT_EQ(form->TopEdit->text(), "0");
  EXPECT_TRUE(form->DelBt->isEnabled());
}

TEST_F(MainFormTest, ChoosingAResizeSideEnablesAndFocusesNewValue) {
  // A widget reports hasFocus() only inside the active window, so the focus check below needs the
  // window activated first.
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::mouseClick(form->HeightRadio, Qt::LeftButton);
  EXPECT_TRUE(form->HeightRadio->isChecked());
  EXPECT_TRUE(form->ResizeEdit->isEnabled());
  EXPECT_TRUE(form->ResizeEdit->hasFocus());
  // The second choice must release the first, since the two sides exclude each other, and must
  // leave "New value" enabled.
  QTest::mouseClick(form->WidthRadio, Qt::LeftButton);
  EXPECT_TRUE(form->WidthRadio->isChecked());
  EXPECT_FALSE(form->HeightRadio->isChecked());
  EXPECT_TRUE(form->ResizeEdit->isEnabled());
}

TEST_F(MainFormTest, AdvertisementClosesByItsButtonOrADoubleClickAndStaysClosed) {
  QTest::mouseClick(form->AdvCloseBt, Qt::LeftButton);
  EXPECT_FALSE(form->AdvPanel->isVisible());
  // Resizing places the panel anew, as the layout tests show; that must not bring a closed panel
  // back.
  form->resize(600, 600);
  EXPECT_FALSE(form->AdvPanel->isVisible());

  // The first window's panel is gone for good, so the double-click needs a second window. Its
  // visible panel also shows that closing holds for one window and is not carried over to the
  // next.
  TMainForm second;
  second.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
  EXPECT_TRUE(second.AdvPanel->isVisible());
  QTest::mouseDClick(second.AdvPanel, Qt::LeftButton, {}, BareSpotOfAdvPanel(second));
  EXPECT_FALSE(second.AdvPanel->isVisible());
}

// Only the panel itself closes on a double-click; its caption passes the
// double-click on to it and must not.
TEST_F(MainFormTest, DoubleClickOnTheAdvertisementsCaptionLeavesThePanelOpen) {
  QTest::mouseDClick(form->Label17, Qt::LeftButton);
  EXPECT_TRUE(form->AdvPanel->isVisible());
}

// Each press opens a fresh About window, modal and owned by the main window;
// closing it destroys it.
TEST_F(MainFormTest, AboutOpensANewModalWindowAtEachPress) {
  // A QPointer turns null when its object is destroyed, which lets the test see that a closed
  // window is really gone.
  std::vector<QPointer<TAboutForm>> opened;
  // The click on AboutBt does not return until the modal window closes, so the checks have to run
  // from inside its event loop. A timer with interval 0 fires there as soon as the loop is idle.
  QTimer closer;
  closer.setInterval(0);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* about = qobject_cast<TAboutForm*>(QApplication::activeModalWidget());
    // The timer may fire before the window is up; it keeps running and tries again on the next
    // turn.
    if (about == nullptr) return;
    // Stopped before close(), so that no further tick finds the same window and records it twice.
    closer.stop();
    opened.push_back(about);
    EXPECT_EQ(about, AboutForm);
    EXPECT_EQ(about->parentWidget(), form.get());
    EXPECT_TRUE(about->isModal());
    EXPECT_TRUE(about->isVisible());
    about->close();
  });
  for (int press = 0; press < 2; ++press) {
    // The callback stops the timer once it has found a window, so it must be started again before
    // the next press.
    closer.start();
    QTest::mouseClick(form->AboutBt, Qt::LeftButton);
    // back() on an empty vector is undefined, so a press that opened nothing ends the test here.
    ASSERT_EQ(opened.size(), static_cast<std::size_t>(press + 1));
    EXPECT_TRUE(opened.back().isNull());  // gone once closed
  }
  EXPECT_EQ(AboutForm, nullptr);
}

TEST_F(MainFormTest, DoubleClickOnAProductOpensItsAddressAndNothingWithoutSelection) {
  // Called directly because a real double-click on a row would select it first; this is the way to
  // reach the handler with no selection.
  form->ProdListDblClick();
  EXPECT_TRUE(desktop.openedAddresses.empty());

  QTreeWidgetItem* third = form->ProdList->topLevelItem(2);
  const QPoint onThird = form->ProdList->visualItemRect(third).center();
  // The row is selected by a click of its own, and the double-click then opens one address, not
  // one per press.
  QTest::mouseClick(form->ProdList->viewport(), Qt::LeftButton, {}, onThird);
  QTest::mouseDClick(form->ProdList->viewport(), Qt::LeftButton, {}, onThird);
  ASSERT_EQ(desktop.openedAddresses.size(), 1u);
  EXPECT_EQ(desktop.openedAddresses[0], third->data(0, Qt::UserRole).toString().toStdString());
}

TEST_F(MainFormTest, AProductThatLosesItsSelectionLeavesNoFocusFrame) {
  QTreeWidget* list = form->ProdList;
  const QPoint onSecond = list->visualItemRect(list->topLevelItem(1)).center();
  const QPoint onFourth = list->visualItemRect(list->topLevelItem(3)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onSecond);
  // The selection passes from the second row to the fourth. The second row's loss of it must not
  // clear the current item, which by then is the fourth.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onFourth);
  EXPECT_EQ(list->currentItem(), list->topLevelItem(3));
  // Ctrl+click takes the selection off the row, but Qt would leave it as the current item and draw
  // the focus frame there. The window therefore has to reset the current item as well.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, onFourth);
  EXPECT_TRUE(list->selectedItems().isEmpty());
  EXPECT_EQ(list->currentItem(), nullptr);
}

TEST_F(MainFormTest, ProductUnderTheMouseIsUnderlined) {
  QTreeWidget* list = form->ProdList;
  QTest::mouseMove(list->viewport(), list->visualItemRect(list->topLevelItem(4)).center());
  EXPECT_TRUE(list->topLevelItem(4)->font(0).underline());
  // Moving on must also give the row that was left its plain font back, so two neighbouring rows
  // are checked.
  QTest::mouseMove(list->viewport(), list->visualItemRect(list->topLevelItem(5)).center());
  EXPECT_FALSE(list->topLevelItem(4)->font(0).underline());
  EXPECT_TRUE(list->topLevelItem(5)->font(0).underline());
  EXPECT_EQ(list->viewport()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(MainFormTest, PreviewOpensOnceAndADoubleClickInTheListBringsItBack) {
  QTest::mouseClick(form->PrevBt, Qt::LeftButton);
  QPointer<TPrevForm> first = PrevForm;
  ASSERT_FALSE(first.isNull());
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->parentWidget(), form.get());

  // The list is empty here, so the double-click lands on no row and must work all the same. It has
  // to reuse the open window, hence the same pointer.
  QTest::mouseDClick(form->FileList->viewport(), Qt::LeftButton);
  EXPECT_EQ(PrevForm, first.data());

  first->close();
  // The closed window is deleted through a deferred-delete event. Sending those events by hand
  // makes the deletion happen now, so that the next click has to build a new window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  QTest::mouseClick(form->PrevBt, Qt::LeftButton);
  ASSERT_NE(PrevForm, nullptr);
  EXPECT_TRUE(PrevForm->isVisible());
}

// Only the left button double-clicks: the others leave list, panel and products alone.
class OtherButtonDoubleClickTest : public MainFormTest,
                                   public ::testing::WithParamInterface<Qt::MouseButton> {};

TEST_P(OtherButtonDoubleClickTest, DoesNothing) {
  QTreeWidget* products = form->ProdList;
  const QPoint onFirst = products->visualItemRect(products->topLevelItem(0)).center();
  // Without a selected product a double-click opens nothing whatever the button, and the check on
  // openedAddresses would prove nothing.
  products->topLevelItem(0)->setSelected(true);
  QTest::mouseDClick(products->viewport(), GetParam(), {}, onFirst);
  QTest::mouseDClick(form->FileList->viewport(), GetParam());
  QTest::mouseDClick(form->AdvPanel, GetParam(), {}, BareSpotOfAdvPanel(*form));
  EXPECT_TRUE(desktop.openedAddresses.empty());
  EXPECT_EQ(PrevForm, nullptr);
  EXPECT_TRUE(form->AdvPanel->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Buttons, OtherButtonDoubleClickTest,
                         ::testing::Values(Qt::RightButton, Qt::MiddleButton),
                         [](const auto& button) {
                           // GoogleTest needs a distinct name for each parameter. Another button
                           // added to the values would also come out as "Middle", so it needs a
                           // name of its own here.
                           return button.param == Qt::RightButton ? "Right" : "Middle";
                         });

}  // namespace
}  // namespace crovanta::testing
