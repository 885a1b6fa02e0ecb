// The main window as it opens: every control of the form in its place, with
// its texts, hints, colours and start states, and how it follows resizing.
#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QToolTip>

#include "main_form_fixture.h"

namespace crovanta::testing {
namespace {

// One expected control: its object name, the object name of its direct parent, and its rectangle
// in that parent's coordinates.
struct Place {
  const char* name;
  const char* parent;
  QRect rect;
};

TEST_F(MainFormTest, EveryControlStandsWhereTheFormPutsIt) {
  // Since the rectangles are relative to the parent, positions add up through the nesting.
  // LeftEdit at (66, 50) in CutGroup at (35, 41) in Panel at (0, 215) stands at (101, 306) in the
  // window.
  const Place places[] = {
      {"FileList", "TMainForm", {0, 0, 400, 215}},
      {"AdvPanel", "TMainForm", {8, 8, 383, 200}},
      {"AdvCloseBt", "AdvPanel", {360, 4, 18, 18}},
      {"Label17", "AdvPanel", {13, 7, 104, 13}},
      {"ProdList", "AdvPanel", {5, 25, 373, 170}},
      {"Panel", "TMainForm", {0, 215, 400, 285}},
      {"AddBt", "Panel", {15, 12, 110, 23}},
      {"DelBt", "Panel", {131, 12, 23, 23}},
      {"PrevBt", "Panel", {194, 12, 120, 23}},
      {"AboutBt", "Panel", {364, 12, 23, 23}},
      {"CutGroup", "Panel", {35, 41, 330, 100}},
      {"LeftEdit", "CutGroup", {66, 50, 55, 21}},
      {"TopEdit", "CutGroup", {137, 28, 55, 21}},
      {"RightEdit", "CutGroup", {208, 50, 55, 21}},
      {"BottomEdit", "CutGroup", {137, 71, 55, 21}},
      {"ResizeGroup", "Panel", {35, 147, 330, 80}},
      {"Label1", "ResizeGroup", {68, 38, 40, 13}},
      {"WidthRadio", "ResizeGroup", {134, 25, 60, 17}},
      {"HeightRadio", "ResizeGroup", {134, 48, 60, 17}},
      {"ResizeEdit", "ResizeGroup", {210, 35, 55, 21}},
      {"StartBt", "Panel", {140, 241, 120, 32}},
  };
  EXPECT_EQ(form->size(), QSize(400, 500));
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    // findChild searches the whole tree below the window, so it finds nested controls too; the
    // direct parent is checked separately below.
    const auto* control = form->findChild<QWidget*>(QString::fromLatin1(place.name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget()->objectName(), place.parent);
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
      // A label grows to its text when the font in use is wider, away from its aligned edge.
      const QRect r = label->geometry();
      // Top and height must match exactly, while the width may exceed the table's. Label1,
      // right-aligned at x 68 and 40 wide, keeps its right edge at 107 and grows to the left; the
      // other label keeps its left edge.
      EXPECT_EQ(r.top(), place.rect.top());
      EXPECT_EQ(r.height(), place.rect.height());
      EXPECT_GE(r.width(), place.rect.width());
      if (label->alignment() & Qt::AlignRight)
        EXPECT_EQ(r.right(), place.rect.right());
      else
        EXPECT_EQ(r.left(), place.rect.left());
      // Wide enough for the whole text in the current font, so that nothing is cut off.
      EXPECT_GE(r.width(), label->sizeHint().width());
    } else {
      EXPECT_EQ(control->geometry(), place.rect);
    }
  }
  // The panel lies over the list.
  EXPECT_GT(form->children().indexOf(form->AdvPanel), form->children().indexOf(form->FileList));
}

TEST_F(MainFormTest, TextsHintsAndStartStatesAreThoseOfTheForm) {
  EXPECT_EQ(form->windowTitle(), "Crovanta");
  EXPECT_EQ(form->AddBt->text(), "Add images...");
  EXPECT_EQ(form->AddBt->toolTip(), "(or press <INS> key)");
  // The property holds the line feed and the carriage return as they stand; what the user sees is
  // checked in RemoveHintShowsAsTwoLines.
  EXPECT_EQ(form->DelBt->toolTip(), QString::fromLatin1("Remove images\n\r(or press <DEL> key)"));
  EXPECT_EQ(form->PrevBt->text(), "Preview changes");
  EXPECT_TRUE(form->PrevBt->toolTip().isEmpty());
  EXPECT_EQ(form->AboutBt->toolTip(), "About...");
  EXPECT_EQ(form->AdvCloseBt->toolTip(), "Close advertisement");
  EXPECT_EQ(form->StartBt->text(), "Execute");
  EXPECT_TRUE(form->StartBt->toolTip().isEmpty());
  EXPECT_EQ(form->Label17->text(), "More free products...");
  EXPECT_EQ(form->ProdList->toolTip(), "Double-click on the desired product to enter the web page");
  EXPECT_EQ(form->CutGroup->title(), " Cut edges ");
  EXPECT_EQ(form->ResizeGroup->title(), " Resize final image ");
  EXPECT_EQ(form->Label1->text(), "Apply to");
  EXPECT_TRUE(form->Label1->alignment() & Qt::AlignRight);
  EXPECT_EQ(form->WidthRadio->text(), "Width");
  EXPECT_EQ(form->HeightRadio->text(), "Height");

  const std::pair<QLineEdit*, const char*> edits[] = {{form->LeftEdit, "Left"},
                                                      {form->TopEdit, "Top"},
                                                      {form->RightEdit, "Right"},
                                                      {form->BottomEdit, "Bottom"},
                                                      {form->ResizeEdit, "New value"}};
  for (const auto& [edit, label] : edits) {
    SCOPED_TRACE(label);
    // The caption is found by its object name: "LeftEdit" gives "LeftLabel", "ResizeEdit" gives
    // "ResizeLabel". Renaming either control breaks this lookup.
    const auto* caption = edit->parentWidget()->findChild<QLabel*>(edit->objectName().replace("Edit", "Label"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), label);
    EXPECT_LT(caption->geometry().bottom(), edit->y());  // the label stands above its edit
    EXPECT_EQ(caption->x(), edit->x());
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(240, 245, 239));
    // The four edges open with "0". "New value" opens empty and disabled, because no side to
    // resize has been chosen yet.
    EXPECT_EQ(edit->text(), edit == form->ResizeEdit ? "" : "0");
    EXPECT_EQ(edit->isEnabled(), edit != form->ResizeEdit);
    // The alignment also holds vertical flags, so it is masked down to the horizontal part before
    // comparing.
    EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask,
              edit == form->ResizeEdit ? Qt::AlignLeft : Qt::AlignHCenter);
  }

  EXPECT_FALSE(form->WidthRadio->isChecked());
  EXPECT_FALSE(form->HeightRadio->isChecked());
  // An empty list leaves nothing to remove or to run, so these two buttons start disabled; adding
  // rows enables them.
  EXPECT_FALSE(form->DelBt->isEnabled());
  EXPECT_FALSE(form->StartBt->isEnabled());
  EXPECT_TRUE(form->AddBt->isEnabled());
  EXPECT_TRUE(form->PrevBt->isEnabled());
  EXPECT_TRUE(form->AboutBt->isEnabled());
  EXPECT_TRUE(form->AdvPanel->isVisible());
  EXPECT_EQ(form->FileList->count(), 0);
  EXPECT_EQ(form->FileList->selectionMode(), QAbstractItemView::ExtendedSelection);
  // A row's height can be measured only once there is a row. It is added straight to the widget,
  // past the Add handler, and after the checks that need an empty list.
  form->FileList->addItem("/pics/a.png");
  EXPECT_EQ(form->FileList->visualItemRect(form->FileList->item(0)).height(), 13);

  EXPECT_EQ(form->palette().color(QPalette::Window), QColor(216, 235, 219));
  EXPECT_EQ(form->FileList->palette().color(QPalette::Base), QColor(240, 245, 239));
  EXPECT_EQ(form->AdvPanel->palette().color(QPalette::Window), QColor(217, 220, 234));
  EXPECT_EQ(form->ProdList->palette().color(QPalette::Base), QColor(245, 245, 250));
  // family() gives the name that was asked for, not the font the system found, so this holds on
  // machines without Tahoma as well.
  EXPECT_EQ(form->font().family(), "Tahoma");
  // pixelSize() is -1 for a font set in points, so this also shows that the size was given in
  // pixels and does not change with the screen's DPI.
  EXPECT_EQ(form->font().pixelSize(), 11);
}

// The group boxes' captions stand on the window's colour, not on a box of their own.
TEST_F(MainFormTest, GroupCaptionsTakeTheWindowsBackground) {
  // grab() paints the window with its children into a picture, so the test sees the colour that
  // really ends up behind a caption.
  const QImage window = form->grab().toImage();
  for (const QGroupBox* group : {form->CutGroup, form->ResizeGroup}) {
    SCOPED_TRACE(group->objectName().toStdString());
    // Both captions begin with a blank, as in " Cut edges ". Measuring that blank in the group's
    // own font puts the sample point between the caption's start and its first letter, where only
    // background shows.
    const QFontMetrics metrics(group->font());
    // Inside the caption's leading blank, above the frame line.
    const QPoint inCaption(8 + metrics.horizontalAdvance(u' ') / 2, metrics.height() / 4);
    // The point is in the group's coordinates, but the picture is of the whole window, so it has
    // to be mapped first.
    EXPECT_EQ(window.pixelColor(group->mapTo(form.get(), inCaption)), QColor(216, 235, 219));
  }
}

// A tooltip draws a carriage return as a blank; DelBt's second line starts with "(".
TEST_F(MainFormTest, RemoveHintShowsAsTwoLines) {
  // The help event is sent directly, so the test need not wait for the delay before a tooltip
  // appears.
  QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), form->DelBt->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(form->DelBt, &hover);
  EXPECT_EQ(QToolTip::text(), "Remove images\n(or press <DEL> key)");
  // The tooltip belongs to the application and not to this window, so it is hidden lest it stay up
  // for later tests.
  QToolTip::hideText();
}

TEST_F(MainFormTest, EditsTakeDigitsOnly) {
  for (QLineEdit* edit : {form->LeftEdit, form->TopEdit, form->RightEdit, form->BottomEdit}) {
    // The edges open with "0", which would otherwise remain in front of the typed digits.
    edit->clear();
    // The last two bytes are the UTF-8 form of a superscript two, a digit character to Unicode but
    // not one of 0 to 9. It must be refused like the letter, the sign, the blank and the point.
    QTest::keyClicks(edit, "1a2-3 4.\xc2\xb2");
    EXPECT_EQ(edit->text(), "1234");
  }
  // The edit is disabled until a side is chosen, and a disabled widget takes no typing.
  form->ResizeEdit->setEnabled(true);
  QTest::keyClicks(form->ResizeEdit, "+64x0");
  EXPECT_EQ(form->ResizeEdit->text(), "640");
}

TEST_F(MainFormTest, ButtonsCarryPicturesWithADisabledLook) {
  for (QToolButton* button : {form->AddBt, form->DelBt, form->PrevBt, form->AboutBt, form->StartBt}) {
    SCOPED_TRACE(button->objectName().toStdString());
    const QIcon icon = button->icon();
    ASSERT_FALSE(icon.isNull());
    const QImage normal = icon.pixmap(16, 16, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(16, 16, QIcon::Disabled).toImage();
    // The normal picture must have some colour, or the grey check on the disabled one would pass
    // without any change of look.
    EXPECT_FALSE(normal.allGray());
    EXPECT_TRUE(disabled.allGray());
  }
  EXPECT_FALSE(form->AdvCloseBt->icon().isNull());
}

TEST_F(MainFormTest, ProductListHoldsFifteenProductsWithImagesAndAddresses) {
  // The loop below indexes the rows and the pictures alike up to 14, so both counts must hold
  // before it starts.
  ASSERT_EQ(form->ProdList->topLevelItemCount(), 15);
  ASSERT_EQ(form->ImageList.size(), 15);
  EXPECT_EQ(form->ProdList->columnCount(), 1);
  EXPECT_TRUE(form->ProdList->isHeaderHidden());
  EXPECT_EQ(form->ProdList->headerItem()->text(0), "More free products");
  EXPECT_EQ(form->ProdList->header()->sectionSize(0), 330);
  EXPECT_EQ(form->ProdList->selectionMode(), QAbstractItemView::SingleSelection);
  QSet<QString> addresses;
  for (int row = 0; row < 15; ++row) {
    const QTreeWidgetItem* item = form->ProdList->topLevelItem(row);
    EXPECT_FALSE(item->text(0).isEmpty());
    EXPECT_EQ(form->ImageList[row].size(), QSize(16, 16));
    // Row and picture go together by index: row 3 must show ImageList[3]. Reordering one list
    // without the other fails here.
    EXPECT_EQ(item->icon(0).pixmap(16, 16).toImage(), form->ImageList[row].toImage());
    const QString address = item->data(0, Qt::UserRole).toString();
    EXPECT_TRUE(address.startsWith("https://www.balvorn.example/")) << address.toStdString();
    addresses.insert(address);
  }
  // The set drops duplicates, so 15 entries mean that no two products share an address.
  EXPECT_EQ(addresses.size(), 15);
}

TEST_F(MainFormTest, TabOrderRunsThroughTheListThePanelAndTheProductList) {
  const QStringList expected{"FileList", "LeftEdit", "TopEdit", "RightEdit", "BottomEdit",
                             "WidthRadio", "HeightRadio", "ResizeEdit", "ProdList"};
  QStringList order;
  // The focus chain is a ring through the window's widgets, including panels, labels and buttons
  // that Tab skips. The loop keeps the expected names alone and ends back at FileList; it tests at
  // the bottom because it also starts there.
  QWidget* next = form->FileList;
  do {
    if (expected.contains(next->objectName())) order << next->objectName();
    next = next->nextInFocusChain();
  } while (next != form->FileList);
  EXPECT_EQ(order, expected);
  // The filter above passes over these buttons, so their staying out of the tab order needs a
  // check of its own.
  for (QToolButton* button : {form->AddBt, form->DelBt, form->PrevBt, form->AboutBt, form->StartBt})
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainFormTest, WindowCannotBeMaximisedNorMadeSmallerThanItOpened) {
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_EQ(form->minimumSize(), QSize(400, 500));
  // Asking for less than the minimum must leave the window at the size it opened with.
  form->resize(300, 200);
  EXPECT_EQ(form->size(), QSize(400, 500));
}

TEST_F(MainFormTest, GrowingTheWindowKeepsTheLayoutRules) {
  form->resize(800, 1000);
  // The lower panel keeps its height of 285 at the bottom, and the list takes the rest: 1000 - 285
  // = 715.
  EXPECT_EQ(form->FileList->geometry(), QRect(0, 0, 800, 715));
  EXPECT_EQ(form->Panel->geometry(), QRect(0, 715, 800, 285));
  // AboutBt keeps its distance from the right edge, so 400 more pixels of width move it from x 364
  // to 764. StartBt, checked next, stays where it was.
  EXPECT_EQ(form->AboutBt->geometry(), QRect(764, 12, 23, 23));
  EXPECT_EQ(form->StartBt->geometry(), QRect(140, 241, 120, 32));
  // The panel's centre (199, 108) keeps its fraction of the window.
  EXPECT_EQ(form->AdvPanel->geometry(), QRect(398 - 191, 216 - 100, 383, 200));
  // Going back must restore the opening position exactly: 199 - 191 = 8 and 108 - 100 = 8. A
  // centre rounded anew at every resize could drift away from it.
  form->resize(400, 500);
  EXPECT_EQ(form->AdvPanel->geometry(), QRect(8, 8, 383, 200));
}

}  // namespace
}  // namespace crovanta::testing
