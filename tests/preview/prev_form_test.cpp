// The preview window: what it paints, checked pixel by pixel, and how it lives.
#include "preview/prev_form.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <future>
#include <mutex>
#include <ostream>

#include "common/preview_fixtures.h"
#include "common/test_application.h"
#include "preview/preview_painting.h"

namespace crovanta::testing {
namespace {

using preview::ChooseCaption;

// Opens the preview window, gives it pictures and reads the painted result back as an image in
// which flat marker colours are located. The fixture creates the window in the shared PrevForm
// pointer for each of its tests; ShowPicture fills the bitmap and the source size first and then
// calls WMPreviewRefresh, so the window paints from a complete state. The remaining tests cover
// window flags and sizes, how closing or losing the owner clears PrevForm, the posted refresh
// event and the lock around the canvas.
const QColor kPicture{255, 0, 0};  // a colour nothing else in the window uses
const QColor kGrey{128, 128, 128};
const QColor kWindow{216, 235, 219};
const QColor kYellow{255, 255, 0};
const QColor kAqua{0, 255, 255};
const QColor kWhite{255, 255, 255};

class PreviewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrevForm = new TPrevForm(&owner_);
    PrevForm->show();
    QApplication::processEvents();
  }
  // Closing the window in a test leaves PrevForm null, and deleting null does nothing, so this
  // holds for that test as well.
  void TearDown() override { delete PrevForm; }

  // The source size is passed apart from the picture because the caption compares the two. The
  // picture is moved into the bitmap the window already owns, so Bmp must not be null.
  void ShowPicture(WorkBitmap picture, std::int32_t sourceWidth, std::int32_t sourceHeight) {
    *PrevForm->Bmp = std::move(picture);
    PrevForm->OrigWid = sourceWidth;
    PrevForm->OrigHei = sourceHeight;
    PrevForm->WMPreviewRefresh();
  }
  void ShowPicture(int width, int height, std::int32_t sourceWidth, std::int32_t sourceHeight) {
    ShowPicture(SolidPicture(width, height, kPicture), sourceWidth, sourceHeight);
  }

  // The viewport leaves out the scroll bars, so its size is the area in which the picture can be
  // seen.
  QWidget& View() { return *PrevForm->PrevScroll->viewport(); }
  bool Scrolls() {
    return PrevForm->PrevScroll->horizontalScrollBar()->isVisible() ||
           PrevForm->PrevScroll->verticalScrollBar()->isVisible();
  }

  void ResizeTo(QSize size) {
    PrevForm->resize(size);
    QApplication::processEvents();
  }

  // Members are initialised in order of declaration, and a QWidget needs an existing QApplication,
  // so app_ must stay above owner_.
  QApplication& app_ = testing::TestApplication();
  QWidget owner_;
};

struct PlacementCase {
  QSize area;
  QSize picture;
  QRect expectedOnScreen;
};

// GoogleTest finds this overload through the type's namespace and uses it to name the case in its
// messages.
void PrintTo(const PlacementCase& c, std::ostream* out) {
  *out << c.picture.width() << "x" << c.picture.height() << " in " << c.area.width() << "x"
       << c.area.height();
}

class PicturePlacementTest : public PreviewWindowTest,
                             public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PicturePlacementTest, CentresUnscaledPictureThatFits) {
  const PlacementCase& c = GetParam();
  // The areas must be at least 320 x 240, because the window does not shrink below its opening
  // size and the expected position would then be wrong.
  ResizeTo(c.area);
  ShowPicture(c.picture.width(), c.picture.height(), c.picture.width(), c.picture.height());
  EXPECT_EQ(BoundsOf(Render(*PrevForm), kPicture), c.expectedOnScreen);
  EXPECT_FALSE(Scrolls());
}

// The expected corner is half of the space left over: for 100 x 50 in 320 x 240 that is (320 -
// 100) / 2 = 110 and (240 - 50) / 2 = 95. For 101 x 51 the halves 109.5 and 94.5 become 109 and
// 94.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PicturePlacementTest,
    ::testing::Values(
        PlacementCase{{320, 240}, {100, 50}, {110, 95, 100, 50}},
        PlacementCase{{320, 240}, {101, 51}, {109, 94, 101, 51}},  // halves truncate
        PlacementCase{{320, 240}, {320, 240}, {0, 0, 320, 240}},
        PlacementCase{{500, 300}, {400, 300}, {50, 0, 400, 300}},
        PlacementCase{{320, 240}, {1, 1}, {159, 119, 1, 1}}));

const QColor kCorner{0, 128, 0};

TEST_F(PreviewWindowTest, LargerPictureIsScrolledToEveryPartWithTheCaptionInView) {
  // 600 x 400 in red, its bottom-right 10 x 10 pixels green.
  WorkBitmap picture = SolidPicture(600, 400, kPicture);
  picture.Draw(590, 390, SolidPicture(10, 10, kCorner));
  // The source is larger than the 600 x 400 result, which makes the caption box yellow; the check
  // at 6, 6 after scrolling relies on that.
  ShowPicture(std::move(picture), 800, 600);
  QScrollBar& across = *PrevForm->PrevScroll->horizontalScrollBar();
  QScrollBar& down = *PrevForm->PrevScroll->verticalScrollBar();
  ASSERT_TRUE(across.isVisible() && down.isVisible());
  const QSize view = View().size();
  // The bars take room from the window, so the range is worked out from the viewport's real size
  // and not from 320 x 240.
  EXPECT_EQ(across.maximum(), 600 - view.width());
  EXPECT_EQ(down.maximum(), 400 - view.height());
  // Unscrolled, the green corner at 590, 390 lies outside the view, and no match gives an empty
  // QRect.
  EXPECT_EQ(BoundsOf(Render(View()), kCorner), QRect());

  across.setValue(across.maximum());
  down.setValue(down.maximum());
  QApplication::processEvents();
  const QImage image = Render(View());
  EXPECT_EQ(BoundsOf(image, kCorner), QRect(view.width() - 10, view.height() - 10, 10, 10));
  EXPECT_EQ(ColourAt(image, 6, 6), kYellow);  // the caption at the view's corner

  // Once the window is large enough, the bars go and the picture is centred.
  ResizeTo({700, 500});
  EXPECT_FALSE(Scrolls());
  // The margins are (700 - 600) / 2 = 50 and (500 - 400) / 2 = 50, so the corner moves from 590,
  // 390 to 640, 440.
  EXPECT_EQ(BoundsOf(Render(*PrevForm), kCorner), QRect(640, 440, 10, 10));
}

// Letters are smoothed into their box, so look for the most strongly inked pixel.
bool HasBlueLetters(const QImage& image, const QRect& cell, QColor box) {
  // Starting from the box colour means that a cell without ink ends with strongest equal to box
  // and fails.
  QColor strongest = box;
  for (int y = cell.top(); y <= cell.bottom(); ++y) {
    for (int x = cell.left(); x <= cell.right(); ++x) {
      const QColor pixel = ColourAt(image, x, y);
      if (pixel.red() + pixel.green() < strongest.red() + strongest.green()) strongest = pixel;
    }
  }
  // Blue must lead clearly, which a faint edge cannot show: a pixel half blue and half yellow is
  // about 128, 128, 128. Hence the search for the lowest sum of red and green.
  return strongest != box && strongest.blue() > strongest.red() &&
         strongest.blue() > strongest.green();
}

struct CaptionCase {
  QSize source;
  QSize result;
  // The spaces at both ends are part of the caption and count towards the width of its box.
  QString text;
  QColor box;
};

void PrintTo(const CaptionCase& c, std::ostream* out) { *out << '"' << c.text.toStdString() << '"'; }

class CaptionTest : public PreviewWindowTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionTest, ComparesSourceAndResultOnColouredBoxAtTopLeft) {
  const CaptionCase& c = GetParam();
  EXPECT_EQ(ChooseCaption(c.source.width(), c.source.height(), c.result.width(),
                          c.result.height())
                .text,
            c.text);

  // Results at least as large as the window, so the picture lies under the whole caption.
  ShowPicture(c.result.width(), c.result.height(), c.source.width(), c.source.height());
  // Rendering the viewport keeps the scroll bars out of the image; they would otherwise count as
  // pixels that are not red and widen the box.
  const QImage image = Render(View());
  const QFontMetrics metrics(PrevForm->font());
  const QRect cell(5, 5, metrics.horizontalAdvance(c.text), metrics.height());
  const QRect box = BoundsOf(image, [&](QColor pixel) { return pixel != kPicture; });
  EXPECT_EQ(box, cell);
  // The cell's corners lie under the text's leading and trailing spaces, so they show the plain
  // box colour.
  EXPECT_EQ(ColourAt(image, cell.left(), cell.top()), c.box);
  EXPECT_EQ(ColourAt(image, cell.right(), cell.bottom()), c.box);
  EXPECT_TRUE(HasBlueLetters(image, cell, c.box));
}

// A side that shrank decides for yellow even if the other grew, as in 800x600 to 900x500. Growth
// without shrinking gives aqua, and equal sizes give white.
INSTANTIATE_TEST_SUITE_P(
    Results, CaptionTest,
    ::testing::Values(
        CaptionCase{{800, 600}, {790, 600}, " 800x600 to 790x600 ", kYellow},
        CaptionCase{{800, 600}, {800, 590}, " 800x600 to 800x590 ", kYellow},
        CaptionCase{{800, 600}, {1000, 750}, " 800x600 to 1000x750 ", kAqua},
        CaptionCase{{400, 300}, {400, 301}, " 400x300 to 400x301 ", kAqua},
        CaptionCase{{800, 600}, {900, 500}, " 800x600 to 900x500 ", kYellow},  // mixed
        CaptionCase{{400, 300}, {350, 900}, " 400x300 to 350x900 ", kYellow},  // mixed
        CaptionCase{{800, 600}, {800, 600}, " 800x600 (not modified) ", kWhite}));

TEST_F(PreviewWindowTest, HatchRisesLeftToRightInGreyWithWindowColourBetween) {
  // The band below the centred no-image text holds only the hatch.
  const QImage image = Render(*PrevForm).copy(0, 160, 320, 80);
  int grey = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = ColourAt(image, x, y);
      ASSERT_TRUE(pixel == kGrey || pixel == kWindow) << x << "," << y;
      if (pixel != kGrey) continue;
      ++grey;
      if (x + 1 < image.width() && y > 0) {
        EXPECT_EQ(ColourAt(image, x + 1, y - 1), kGrey) << "not rising at " << x << "," << y;
      }
      // A step down and right raises x + y by 2, so it leaves the rising line, along which x + y
      // stays the same.
      if (x + 1 < image.width() && y + 1 < image.height()) {
        EXPECT_EQ(ColourAt(image, x + 1, y + 1), kWindow) << x << "," << y;
      }
    }
  }
  // For the 320 x 80 band this is 3200 grey pixels, 40 in a row, which also rules out thicker or
  // missing lines.
  EXPECT_EQ(grey, image.width() * image.height() / 8);  // one line every 8 pixels
}

TEST_F(PreviewWindowTest, NoPictureShowsNoImageTextCentredOnYellow) {
  // One side of zero is enough to count as no picture, whatever the other side is.
  for (const QSize empty : {QSize(0, 0), QSize(40, 0), QSize(0, 40)}) {
    PrevForm->Bmp->Reset(empty.width(), empty.height(), PixelFormat::Device32,
                         InitialPixels::White);
    const QImage image = Render(*PrevForm);
    const QFontMetrics metrics(PrevForm->font());
    const int width = metrics.horizontalAdvance(QStringLiteral(" NO IMAGE SELECTED "));
    const QRect expected((320 - width) / 2, (240 - metrics.height()) / 2, width,
                         metrics.height());
    EXPECT_EQ(BoundsOf(image, kYellow), expected);
    EXPECT_TRUE(HasBlueLetters(image, expected, kYellow));
  }
}

TEST_F(PreviewWindowTest, OpensAsSizeableToolWindowOfOwner) {
  EXPECT_EQ(PrevForm->windowTitle(), "Preview");
  EXPECT_EQ(PrevForm->parentWidget(), &owner_);
  EXPECT_TRUE(PrevForm->isWindow());
  EXPECT_EQ(PrevForm->windowType(), Qt::Tool);
  const Qt::WindowFlags flags = PrevForm->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(PrevForm->isModal());
  EXPECT_EQ(PrevForm->size(), QSize(320, 240));
  EXPECT_EQ(PrevForm->PrevPaint->geometry(), QRect(0, 0, 320, 240));
  EXPECT_EQ(PrevForm->palette().color(QPalette::Window), kWindow);
  EXPECT_EQ(PrevForm->font().family(), "Tahoma");
  EXPECT_EQ(PrevForm->font().pixelSize(), 11);
  // The bitmap object exists from the start and is merely empty, which ShowPicture needs to assign
  // into it.
  EXPECT_TRUE(PrevForm->Bmp && PrevForm->Bmp->IsEmpty());
  EXPECT_EQ(PrevForm->OrigWid, 0);
  EXPECT_EQ(PrevForm->OrigHei, 0);
}

TEST_F(PreviewWindowTest, GrowsButNeverShrinksBelowOpeningSize) {
  // The request is raised to the opening size in both directions, and the paint area follows the
  // window when it grows.
  ResizeTo({200, 100});
  EXPECT_EQ(PrevForm->size(), QSize(320, 240));
  ResizeTo({400, 300});
  EXPECT_EQ(PrevForm->size(), QSize(400, 300));
  EXPECT_EQ(PrevForm->PrevPaint->size(), QSize(400, 300));
}

TEST_F(PreviewWindowTest, ClosingDestroysTheWindowAndClearsPrevForm) {
  // QPointer turns null when the object is destroyed, so destruction is checked separately from
  // the clearing of PrevForm.
  const QPointer<TPrevForm> window = PrevForm;
  EXPECT_TRUE(PrevForm->close());
  // The window is deleted through a deferred event, which has to be delivered by hand here because
  // no event loop is running.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(PrevForm, nullptr);
}

TEST(PreviewOwnerTest, GoesWithItsOwner) {
  // This test does without the fixture, so the application must be made before the first widget.
  testing::TestApplication();
  auto owner = std::make_unique<QWidget>();
  PrevForm = new TPrevForm(owner.get());
  owner.reset();
  EXPECT_EQ(PrevForm, nullptr);
}

class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // Returning false passes the event on, so the watched widget still paints.
    return false;
  }
};

TEST_F(PreviewWindowTest, RefreshEventRepaintsBeforeItsHandlerReturns) {
  PaintCounter counter;
  PrevForm->PrevPaint->installEventFilter(&counter);
  QCoreApplication::postEvent(PrevForm, new QEvent(WM_PREVIEW_REFRESH));
  EXPECT_EQ(counter.paints, 0);
  // Delivers just this event type to this window, so a paint that was merely queued would not run
  // and the count would stay 0. The count of 1 shows that the handler itself repaints.
  QCoreApplication::sendPostedEvents(PrevForm, WM_PREVIEW_REFRESH);
  EXPECT_EQ(counter.paints, 1);
}

TEST_F(PreviewWindowTest, TheCanvasLockIsReentrantAndKeepsOtherThreadsOut) {
  // The lock is held until the end of the test, including the other thread's attempt. With a lock
  // that is not re-entrant, the repaint below would block on its own thread.
  const std::lock_guard held(PrevForm->BmpCanvasLock);
  PrevForm->PrevPaint->repaint();  // paints under the same lock without waiting for itself
  // The attempt needs a thread of its own, since this one already holds the lock and would get it
  // again. A lock gained by mistake is released before that thread ends.
  auto other = std::async(std::launch::async, [] {
    const bool got = PrevForm->BmpCanvasLock.try_lock();
    if (got) PrevForm->BmpCanvasLock.unlock();
    return got;
  });
  EXPECT_FALSE(other.get());
}

}  // namespace
}  // namespace crovanta::testing
