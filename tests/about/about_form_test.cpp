// The About window: its controls, texts, both looks, the gradient and the links,
// with the desktop and the window manager answered by stand-ins.
#include "about/about_form.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QGraphicsEffect>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

#include "common/desktop_stand_in.h"
#include "common/double_click.h"
#include "common/test_application.h"
#include "composition_stand_in.h"
#include "support/support_token.h"

namespace crovanta::testing {
namespace {

// The window's own colour in the glass look; the next one is its colour in the light look.
const QColor kWindowColour(73, 50, 35);
const QColor kFallbackColour(240, 240, 240);
// Left 50, top 0, right 50, bottom 25. In the 400 by 170 window that is x below 50, x from 350 and
// y from 145; the glass along the top comes from the blur request instead.
constexpr platform::FrameMargins kGlassMargins{50, 0, 50, 25};

class AboutFormTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }
  void TearDown() override { delete form; }

  // Shows a new window while the window manager answers blur-behind with
  // `blurResult` and draws window frames itself or not.
  void Show(std::int32_t blurResult, bool drawsFrame = true) {
    composition.emplace(blurResult, drawsFrame);
    form = new TAboutForm(nullptr);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.data()));
  }

  DesktopStandIn desktop;
  // Empty until Show is called, because the answers are fixed at construction; a test that wants
  // the system's own service leaves it empty.
  std::optional<CompositionStandIn> composition;
  QPointer<TAboutForm> form;
};

// A control's object name and its expected geometry, measured from its parent's corner.
struct Place {
  const char* name;
  QRect rect;
};

TEST_F(AboutFormTest, ControlsStandInTheirPlacesAndOrder) {
  Show(platform::kBlurBehindUnavailable);
  // In the order of creation, which is also the order of drawing.
  const Place onWindow[] = {
      {"IconImage", {13, 15, 128, 128}},    {"BalvornImage", {354, 6, 48, 30}},
      {"BalvornLabel", {14, 151, 130, 20}}, {"ProdNameLabel", {131, 6, 225, 45}},
      {"BakPanel", {150, 60, 250, 110}},    {"GoldPanel", {0, 0, 12, 170}},
  };
  // Measured from BakPanel's corner at 150, 60, so ContactBt at 201, 79 lies at 351, 139 in the
  // window.
  const Place onBakPanel[] = {
      {"BakImage", {2, 2, 200, 100}},  {"ContactBt", {201, 79, 40, 25}},
      {"HomeBt", {9, 79, 90, 25}},     {"InfoLabel", {15, 13, 220, 60}},
      {"DonateBt", {105, 79, 90, 25}},
  };
  // Checks a parent's direct children twice: by name for the geometry, then as a whole list for
  // the order. The list is read from the parent, so a widget missing from the table fails the
  // comparison as well.
  const auto expectPlaces = [](QWidget* parent, const auto& places) {
    QStringList order;
    // Children that are not widgets, such as graphics effects, have no place on the window and are
    // passed over.
    for (QObject* child : parent->children())
      if (child->isWidgetType()) order << child->objectName();
    QStringList expectedOrder;
    for (const Place& place : places) {
      SCOPED_TRACE(place.name);
      expectedOrder << QString::fromLatin1(place.name);
      const auto* control = parent->findChild<QWidget*>(place.name, Qt::FindDirectChildrenOnly);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(control->geometry(), place.rect);
    }
    EXPECT_EQ(order, expectedOrder);
  };
  expectPlaces(form, onWindow);
  expectPlaces(form->BakPanel, onBakPanel);
}

TEST_F(AboutFormTest, WindowIsAFixedDialogWithACloseBoxOnly) {
  Show(platform::kBlurBehindUnavailable);
  EXPECT_EQ(form->windowTitle(), "About...");
  EXPECT_EQ(form->size(), QSize(400, 170));
  // Equal limits are what keeps the user from resizing the window.
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  const QRect screen = form->screen()->availableGeometry();
  // The offsets of both axes are added, so one unit in total is allowed for rounding when sizes
  // are halved.
  EXPECT_LE((form->frameGeometry().center() - screen.center()).manhattanLength(), 1);
  // Esc closes it, as users expect of a dialog.
  QTest::keyClick(form, Qt::Key_Escape);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(AboutFormTest, FontsColoursAndCursorAreThoseOfTheForm) {
  Show(platform::kBlurBehindUnavailable);
  // One flag stands for both bold and italic, since the form uses them together or not at all.
  // Sizes are compared in pixels; a font set in points would report -1 here.
  const auto expectFont = [](const QWidget* control, const char* family, int pixels, bool boldItalic) {
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_EQ(control->font().family(), family);
    EXPECT_EQ(control->font().pixelSize(), pixels);
    EXPECT_EQ(control->font().bold(), boldItalic);
    EXPECT_EQ(control->font().italic(), boldItalic);
  };
  expectFont(form, "Tahoma", 11, false);
  expectFont(form->InfoLabel, "Tahoma", 11, false);
  expectFont(form->BalvornLabel, "Tahoma", 11, false);
  expectFont(form->ProdNameLabel, "Arial", 17, true);
  for (const QToolButton* button : {form->ContactBt, form->HomeBt, form->DonateBt}) {
    expectFont(button, "Arial", 10, false);
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(75, 75, 75));
  }
  EXPECT_EQ(form->BalvornLabel->palette().color(QPalette::WindowText), QColor(1, 1, 1));
  EXPECT_EQ(form->ProdNameLabel->palette().color(QPalette::WindowText), QColor(1, 1, 1));
  EXPECT_EQ(form->InfoLabel->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  EXPECT_EQ(form->BakPanel->palette().color(QPalette::Window), QColor(172, 167, 162));
  EXPECT_EQ(form->GoldPanel->palette().color(QPalette::Window), QColor(45, 22, 0));
  EXPECT_TRUE(form->BakPanel->autoFillBackground());
  EXPECT_TRUE(form->GoldPanel->autoFillBackground());
  EXPECT_EQ(form->BalvornLabel->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(form->InfoLabel->wordWrap());
  // Plain text keeps Qt from guessing whether a text is markup and drawing it differently.
  for (const QLabel* label : {form->BalvornLabel, form->ProdNameLabel, form->InfoLabel})
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(form->BalvornLabel->alignment(), Qt::AlignCenter);
  EXPECT_EQ(form->ProdNameLabel->alignment(), Qt::AlignCenter);
  // Tests just the horizontal bit, unlike the exact comparisons above, so the vertical alignment
  // is left open.
  EXPECT_TRUE(form->InfoLabel->alignment() & Qt::AlignHCenter);
}

TEST_F(AboutFormTest, TextsAndHintsAreSetAtCreation) {
  Show(platform::kBlurBehindUnavailable);
  EXPECT_EQ(form->ProdNameLabel->text(), "  Crovanta  ");
  EXPECT_EQ(form->BalvornLabel->text(), "  www.balvorn.example  ");
  EXPECT_EQ(form->InfoLabel->text(),
            "version 1.0 (build 010000)\r\n\r\nCuts the edges off your pictures\r\n"
            "and resizes them in batches.");
  EXPECT_EQ(form->HomeBt->text(), "Home");
  EXPECT_EQ(form->DonateBt->text(), "Donate");
  // This button has a picture and no text, so its hint is what names its purpose.
  EXPECT_TRUE(form->ContactBt->text().isEmpty());
  EXPECT_EQ(form->HomeBt->toolTip(), "Visit our home page");
  EXPECT_EQ(form->DonateBt->toolTip(), "Support Crovanta today!");
  EXPECT_EQ(form->ContactBt->toolTip(), "Send us your comments or suggestions");
}

TEST_F(AboutFormTest, PicturesAreInPlaceWithTheirTransparency) {
  Show(platform::kBlurBehindUnavailable);
  const QImage icon = form->IconImage->pixmap().toImage();
  EXPECT_EQ(icon.size(), QSize(128, 128));
  EXPECT_TRUE(icon.hasAlphaChannel());
  // The bottom left corner lies outside the drawing and must be fully transparent, not merely part
  // of a format that has alpha.
  EXPECT_EQ(icon.pixelColor(0, 127).alpha(), 0);
  const QImage logo = form->BalvornImage->pixmap().toImage();
  EXPECT_EQ(logo.size(), QSize(48, 30));
  EXPECT_TRUE(logo.hasAlphaChannel());
  // The application's icon must match the window's large picture pixel for pixel.
  EXPECT_EQ(QApplication::windowIcon().pixmap(128, 128).toImage(), icon);

  for (const QToolButton* button : {form->HomeBt, form->ContactBt}) {
    SCOPED_TRACE(button->objectName().toStdString());
    const QImage glyph = button->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(glyph.pixelColor(0, 15).alpha(), 0);  // the key colour's pixels
    EXPECT_EQ(glyph.pixelColor(8, 8).alpha(), 255);
  }
  const QIcon donate = form->DonateBt->icon();
  // Asking for both modes shows that the disabled button has a grey picture while the normal one
  // keeps its colours.
  const QImage normal = donate.pixmap(37, 16, QIcon::Normal).toImage();
  const QImage disabled = donate.pixmap(37, 16, QIcon::Disabled).toImage();
  // QIcon may return a smaller picture than asked for but does not enlarge one, so this shows that
  // the picture really has this size.
  EXPECT_EQ(normal.size(), QSize(37, 16));
  EXPECT_FALSE(normal.allGray());
  EXPECT_TRUE(disabled.allGray());
  EXPECT_EQ(normal.pixelColor(0, 15).alpha(), 0);
}

// No blur-behind service, or one that answers while the window system, not the
// window manager, draws the frame (glass cleared there would stay black).
TEST_F(AboutFormTest, WhereNoGlassCanBeDrawnTheWindowIsFlatAndLight) {
  // Each case breaks one of the two conditions for glass and meets the other, so neither condition
  // can be dropped unnoticed.
  const struct {
    const char* name;
    std::int32_t blurResult;
    bool drawsFrame;
  } cases[] = {
      {"no blur-behind service", platform::kBlurBehindUnavailable, true},
      {"frame drawn by the window system", 0, false},
  };
  for (const auto& situation : cases) {
    SCOPED_TRACE(situation.name);
    Show(situation.blurResult, situation.drawsFrame);
    EXPECT_EQ(form->palette().color(QPalette::Window), kFallbackColour);
    EXPECT_FALSE(form->GlassFrame.Enabled);
    EXPECT_FALSE(form->GoldPanel->isVisible());
    // The frame is still extended once in the light look, but with default margins in place of the
    // glass ones.
    ASSERT_EQ(composition->frameExtensions.size(), 1u);
    EXPECT_EQ(composition->frameExtensions[0], platform::FrameMargins{});
    EXPECT_FALSE(form->ProdNameLabel->graphicsEffect()->isEnabled());
    // The gradient's peak colour, found in its top left corner; the gradient is drawn in this look
    // too.
    EXPECT_EQ(form->BakImage->pixmap().toImage().pixelColor(0, 0), QColor(241, 240, 239));
    // The request goes out even where the window manager does not draw the frame; that condition
    // affects the look, not the asking.
    ASSERT_EQ(composition->blurRequests.size(), 1u);
    delete form;
  }
}

// Success or an error of the service itself: the glass frame goes on either way.
TEST_F(AboutFormTest, WithBlurBehindTheGlassFrameIsOnWhateverTheServiceAnswers) {
  // The second value becomes -2144980991 as a signed number: negative like an error, yet different
  // from -1, which stands for no service at all.
  for (const std::int32_t result : {0, static_cast<std::int32_t>(0x80263001u)}) {
    SCOPED_TRACE(result);
    Show(result);
    EXPECT_EQ(form->palette().color(QPalette::Window), kWindowColour);
    EXPECT_TRUE(form->GlassFrame.Enabled);
    EXPECT_EQ(form->GlassFrame.Margins, kGlassMargins);
    EXPECT_TRUE(form->GoldPanel->isVisible());
    ASSERT_EQ(composition->frameExtensions.size(), 1u);
    EXPECT_EQ(composition->frameExtensions[0], kGlassMargins);
    EXPECT_TRUE(form->ProdNameLabel->graphicsEffect()->isEnabled());
    EXPECT_TRUE(form->BalvornLabel->graphicsEffect()->isEnabled());
    // Here red has fallen from its peak of 241 to 231, so this pixel tells a drawn gradient from a
    // flat fill.
    EXPECT_EQ(form->BakImage->pixmap().toImage().pixelColor(50, 25), QColor(231, 229, 228));
    delete form;
  }
}

// What the window paints reaches the window manager with its alpha: in the
// glass look the glass frame's margins and the blurred band along the top are
// left fully transparent, so the desktop draws its glass there; the controls
// on them and the rest of the window stay opaque. The light look is opaque
// throughout.
TEST_F(AboutFormTest, OnlyTheGlassLookLeavesTheGlassAreasToTheDesktop) {
  const QColor glass = Qt::transparent;
  const struct {
    const char* name;
    QPoint at;
    QColor inGlassLook;
    // The points avoid the controls except where one is meant. For example, 147, 160 is below the
    // glass limit of y 145 and in the gap between BalvornLabel, which ends at x 144, and BakPanel,
    // which starts at 150. GoldPanel is hidden in the light look, so the window's colour shows in
    // its place.
    QColor inLightLook;
  } places[] = {
      {"left margin", {30, 5}, glass, kFallbackColour},
      {"band along the top", {100, 3}, glass, kFallbackColour},
      {"right margin", {352, 55}, glass, kFallbackColour},
      {"bottom margin", {147, 160}, glass, kFallbackColour},
      {"window between the glass", {145, 55}, kWindowColour, kFallbackColour},
      {"GoldPanel on the left margin", {5, 80}, QColor(45, 22, 0), kFallbackColour},
      {"BakPanel on the right margin", {375, 62}, QColor(172, 167, 162), QColor(172, 167, 162)},
  };
  for (const bool glassLook : {true, false}) {
    SCOPED_TRACE(glassLook ? "glass look" : "light look");
    Show(glassLook ? 0 : platform::kBlurBehindUnavailable);
    ASSERT_EQ(form->GlassFrame.Enabled, glassLook);
    QImage painted(form->size(), QImage::Format_ARGB32_Premultiplied);
    // Magenta is in neither look, so a spot the window fails to paint shows up. Glass areas must
    // be actively written as transparent to pass.
    painted.fill(Qt::magenta);
    form->render(&painted);
    for (const auto& place : places) {
      SCOPED_TRACE(place.name);
      const QColor expected = glassLook ? place.inGlassLook : place.inLightLook;
      // Compared as #AARRGGBB text, so alpha counts too: glass must read #00000000, and a failure
      // prints both colours legibly.
      EXPECT_EQ(painted.pixelColor(place.at).name(QColor::HexArgb), expected.name(QColor::HexArgb));
    }
    delete form;
  }
}

// No stand-in: the system's own service answers (dwmapi.dll on Windows, none on
// Linux); its answer to the same request, and whether it draws the window's
// frame, decide the look.
TEST_F(AboutFormTest, TheSystemsBlurBehindAnswerDecidesTheLook) {
  form = new TAboutForm(nullptr);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.data()));
  // Repeats the form's own request with the same region and flags, so the answer is the one the
  // form had to decide on.
  const std::int32_t answer = platform::SystemComposition().EnableBlurBehind(
      form->winId(), true, {50, 0, 350, 50}, false,
      platform::kBlurBehindEnable | platform::kBlurBehindRegion);
  const bool drawsFrame = platform::SystemComposition().DrawsFrame(form->winId());
  SCOPED_TRACE(::testing::Message() << "answer " << answer << ", frame drawn " << drawsFrame);
  // An error code from the service still counts as glass; a missing service or a frame drawn by
  // someone else does not.
  const bool glass = answer != platform::kBlurBehindUnavailable && drawsFrame;
  EXPECT_EQ(form->GlassFrame.Enabled, glass);
  EXPECT_EQ(form->GoldPanel->isVisible(), glass);
  EXPECT_EQ(form->palette().color(QPalette::Window), glass ? kWindowColour : kFallbackColour);
#ifndef _WIN32
  EXPECT_FALSE(glass);
#endif
}

TEST_F(AboutFormTest, EachShowingAsksToBlurTheBandAlongTheTop) {
  Show(0);
  // Hiding and showing the same window must produce a second request, which shows that the asking
  // belongs to showing and not to creation.
  form->hide();
  form->show();
  ASSERT_EQ(composition->blurRequests.size(), 2u);
  for (const BlurRequest& request : composition->blurRequests) {
    EXPECT_EQ(request.window, form->winId());
    EXPECT_TRUE(request.enable);
    EXPECT_EQ(request.region, (platform::ClientRect{50, 0, 350, 50}));
    EXPECT_FALSE(request.transitionOnMaximized);
    // Written as a number, so the value that reaches the service is pinned and not just the names
    // of the flags.
    EXPECT_EQ(request.flags, 3u);
  }
}

// Records, at each launch, whether a message posted before the click had run.
class LaunchOrderDesktop : public DesktopStandIn {
 public:
  void OpenWebAddress(const std::string& address) override {
    postedRanFirst.push_back(posted);
    DesktopStandIn::OpenWebAddress(address);
  }
  bool posted = false;
  // Gets one entry per launch, in step with openedAddresses, so the last entries of both belong to
  // the same click.
  std::vector<bool> postedRanFirst;
};

TEST_F(AboutFormTest, EachLinkOpensItsAddressAfterTheWaitingMessages) {
  Show(platform::kBlurBehindUnavailable);
  // Nothing hands it to the form; the checks below rely on it receiving the launches in place of
  // the fixture's desktop.
  LaunchOrderDesktop launches;
  // The token depends on the machine running the test, so it is built here and not written out.
  const std::string contact =
      "https://www.balvorn.example/contact/?app=97bHG1KDG+E=&token=" + BuildSupportToken();
  const struct {
    QWidget* link;
    std::string address;
  } links[] = {
      {form->BalvornLabel, "http://www.balvorn.example"},
      {form->HomeBt, "https://www.balvorn.example/crovanta/"},
      {form->DonateBt, "https://www.balvorn.example/donate/"},
      {form->ContactBt, contact},
  };
  for (const auto& link : links) {
    SCOPED_TRACE(link.link->objectName().toStdString());
    launches.posted = false;
    // The queued call cannot run until events are processed. The click is delivered directly, so
    // the flag is set at launch only if the link's handler lets waiting messages through first.
    QMetaObject::invokeMethod(form, [&launches] { launches.posted = true; }, Qt::QueuedConnection);
    QTest::mouseClick(link.link, Qt::LeftButton);
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(launches.openedAddresses.empty());
    EXPECT_EQ(launches.openedAddresses.back(), link.address);
    EXPECT_TRUE(launches.postedRanFirst.back());
  }
  EXPECT_EQ(launches.openedAddresses.size(), 4u);
  // A right click on the label must open nothing, so the count stays at the four launches above.
  QTest::mouseClick(form->BalvornLabel, Qt::RightButton);
  EXPECT_EQ(launches.openedAddresses.size(), 4u);
}

TEST_F(AboutFormTest, ADoubleClickOnALinkOpensItOnce) {
  Show(platform::kBlurBehindUnavailable);
  // The casts give the list a single element type, which could not be deduced from label and
  // button pointers together.
  for (QWidget* link : {static_cast<QWidget*>(form->BalvornLabel),
                        static_cast<QWidget*>(form->HomeBt), static_cast<QWidget*>(form->DonateBt),
                        static_cast<QWidget*>(form->ContactBt)}) {
    SCOPED_TRACE(link->objectName().toStdString());
    // Cleared for each link, so the count below covers this double click alone.
    desktop.openedAddresses.clear();
    DoubleClick(link);
    EXPECT_EQ(desktop.openedAddresses.size(), 1u);
  }
}

}  // namespace
}  // namespace crovanta::testing
