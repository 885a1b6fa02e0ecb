#include "about/about_form.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <string>
#include <utility>

#include "about/about_glyphs.h"
#include "about/about_texts.h"
#include "about/paint_gradient.h"
#include "desktop/desktop_services.h"
#include "desktop/error_guard.h"
#include "desktop/single_clicks.h"
#include "platform/system_info.h"
#include "support/stored_texts.h"
#include "support/support_token.h"
#include "support/text_codec.h"
#include "ui_about_form.h"

TAboutForm* AboutForm = nullptr;

namespace {

using crovanta::platform::ClientRect;
using crovanta::platform::FrameMargins;

constexpr QSize kClientSize(400, 170);
// The height of the blurred band along the top.
constexpr int kBlurBandHeight = 50;
constexpr QColor kFallbackBackground(240, 240, 240);
// The gradient's peak (241, 240, 239) and base (172, 167, 162), the base being
// BakPanel's own colour.
constexpr crovanta::PackedColour kGradientPeak = 0xEFF0F1;
constexpr crovanta::PackedColour kGradientBase = 0xA2A7AC;
// The halo around text that lies on glass.
constexpr qreal kGlowRadius = 2;

QFont PixelFont(const QString& family, int pixelSize, bool boldItalic = false) {
  QFont font(family);
  font.setPixelSize(pixelSize);  // laid out at 96 pixels per inch, whatever the screen
  font.setBold(boldItalic);
  font.setItalic(boldItalic);
  return font;
}

// Bytes in the system's code page, as text.
QString FromCodePage(const std::string& bytes) {
  return QString::fromStdU16String(crovanta::platform::TextFromCodePage(bytes));
}

// Lets waiting messages run, then composes the address (bytes in the code page)
// and opens it.
template <class Compose>
void OpenAddress(Compose compose) {
  QCoreApplication::processEvents();
  const std::string address = compose();
  crovanta::Desktop().OpenWebAddress(FromCodePage(address).toStdString());
}

// An address kept whole among the stored texts.
auto Stored(std::string_view address) {
  return [address] { return crovanta::DecodeText(address); };
}

void AddGlow(QWidget* label) {
  auto* glow = new QGraphicsDropShadowEffect(label);
  glow->setColor(Qt::white);
  glow->setOffset(0, 0);
  glow->setBlurRadius(kGlowRadius);
  glow->setEnabled(false);
  label->setGraphicsEffect(glow);
}

}  // namespace

std::int32_t EnableBlurBehind(crovanta::platform::NativeWindow window, bool enable,
                              const ClientRect& blurRegion, bool transitionOnMaximized,
                              std::uint32_t flags) {
  return crovanta::platform::Composition().EnableBlurBehind(window, enable, blurRegion,
                                                            transitionOnMaximized, flags);
}

TAboutForm::TAboutForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TAboutForm>()) {
  ui_->setupUi(this);
  TakeControls();
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(kClientSize);
  SetFonts();
  HomeBt->setIcon(crovanta::about::HomeGlyph());
  ContactBt->setIcon(crovanta::about::ContactGlyph());
  DonateBt->setIcon(crovanta::about::DonateGlyph());
  AddGlow(BalvornLabel);
  AddGlow(ProdNameLabel);
  ConnectHandlers();
  FormCreate();
}

TAboutForm::~TAboutForm() {
  if (AboutForm == this) AboutForm = nullptr;
}

void TAboutForm::TakeControls() {
  BakPanel = ui_->BakPanel;
  InfoLabel = ui_->InfoLabel;
  IconImage = ui_->IconImage;
  ContactBt = ui_->ContactBt;
  HomeBt = ui_->HomeBt;
  GoldPanel = ui_->GoldPanel;
  ProdNameLabel = ui_->ProdNameLabel;
  BakImage = ui_->BakImage;
  BalvornImage = ui_->BalvornImage;
  BalvornLabel = ui_->BalvornLabel;
  DonateBt = ui_->DonateBt;
}

void TAboutForm::SetFonts() {
  setFont(PixelFont(QStringLiteral("Tahoma"), 11));
  ProdNameLabel->setFont(PixelFont(QStringLiteral("Arial"), 17, true));
  for (QToolButton* button : {ContactBt, HomeBt, DonateBt})
    button->setFont(PixelFont(QStringLiteral("Arial"), 10));
}

void TAboutForm::ConnectHandlers() {
  const auto guarded = [this](void (TAboutForm::*handler)()) {
    return [this, handler] { crovanta::RunGuarded(this, [this, handler] { (this->*handler)(); }); };
  };
  connect(HomeBt, &QToolButton::clicked, this, guarded(&TAboutForm::HomeBtClick));
  connect(DonateBt, &QToolButton::clicked, this, guarded(&TAboutForm::DonateBtClick));
  connect(ContactBt, &QToolButton::clicked, this, guarded(&TAboutForm::ContactBtClick));
  BalvornLabel->installEventFilter(this);
  crovanta::CountDoubleClicksOnceOnButtons(this);
}

void TAboutForm::FormCreate() {
  namespace about = crovanta::about;
  ProdNameLabel->setText(FromCodePage(about::ProductNameCaption()));
  BalvornLabel->setText(
      FromCodePage(about::MakerCaption(crovanta::DecodeText(crovanta::stored_texts::kMakerAddress))));
  InfoLabel->setText(FromCodePage(about::InformationText()));
  HomeBt->setToolTip(QStringLiteral("Visit our home page"));
  DonateBt->setToolTip(FromCodePage(about::DonateHint()));
  ContactBt->setToolTip(QStringLiteral("Send us your comments or suggestions"));
}

// The glass look where the desktop can blur behind the window, the flat light
// look where it cannot; the gradient either way. A desktop that answers the
// blur request but leaves the window's frame to the window system (Wine, a
// desktop without composition) would show black where the glass should be,
// with the dark labels on it unreadable, so it gets the light look too.
void TAboutForm::FormShow() {
  namespace platform = crovanta::platform;
  const QRect band = BlurBand();
  const ClientRect blurRegion{band.left(), band.top(), band.right() + 1, band.bottom() + 1};
  const std::int32_t result =
      EnableBlurBehind(winId(), true, blurRegion, false,
                       platform::kBlurBehindEnable | platform::kBlurBehindRegion);
  // A service that answers with an error of its own still gets the glass frame.
  if (result != platform::kBlurBehindUnavailable && platform::Composition().DrawsFrame(winId())) {
    SetGlassFrameEnabled(true);
  } else {
    QPalette light = palette();
    light.setColor(QPalette::Window, kFallbackBackground);
    setPalette(light);
    SetGlassFrameEnabled(false);
    GoldPanel->hide();
  }
  crovanta::PaintGradient(kGradientPeak, kGradientBase, BakImage);
}

// The band along the top, between the glass frame's side margins, that is blurred.
QRect TAboutForm::BlurBand() const {
  return QRect(QPoint(GlassFrame.Margins.left, 0),
               QPoint(width() - GlassFrame.Margins.right - 1, kBlurBandHeight - 1));
}

void TAboutForm::SetGlassFrameEnabled(bool enabled) {
  GlassFrame.Enabled = enabled;
  crovanta::platform::Composition().ExtendFrameIntoClientArea(
      winId(), enabled ? GlassFrame.Margins : FrameMargins{});
  for (QWidget* label : {BalvornLabel, ProdNameLabel}) label->graphicsEffect()->setEnabled(enabled);
}

void TAboutForm::BalvornLabelClick() { OpenAddress(Stored(crovanta::stored_texts::kMakerAddress)); }

void TAboutForm::HomeBtClick() { OpenAddress(Stored(crovanta::stored_texts::kHomePageAddress)); }

void TAboutForm::DonateBtClick() {
  OpenAddress(Stored(crovanta::stored_texts::kDonationPageAddress));
}

void TAboutForm::ContactBtClick() {
  OpenAddress([] { return crovanta::about::ContactAddress(crovanta::BuildSupportToken()); });
}

void TAboutForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  CentreOnScreen();
  crovanta::RunGuarded(this, [this] { FormShow(); });
}

// In the glass look the window manager draws its glass wherever the window's
// pixels are fully transparent, within the glass frame's margins and the
// blurred band: those are cleared after the background is painted, and the
// controls on them draw over the glass.
void TAboutForm::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (!GlassFrame.Enabled) return;
  const FrameMargins& margins = GlassFrame.Margins;
  const QRect inside =
      rect().marginsRemoved(QMargins(margins.left, margins.top, margins.right, margins.bottom));
  const QRegion glass = QRegion(rect()).subtracted(inside).united(BlurBand());
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& area : glass.intersected(event->region())) painter.fillRect(area, Qt::transparent);
}

// The whole window, frame included, in the middle of the screen's free area.
void TAboutForm::CentreOnScreen() {
  const QScreen* shownOn = screen();
  if (shownOn == nullptr) return;
  QRect frame = frameGeometry();
  frame.moveCenter(shownOn->availableGeometry().center());
  move(frame.topLeft());
}

// A click on the maker's address: the left button pressed and released on it.
// The second press of a double-click arrives as a double-click event, not as
// a press, so a double-click is one click.
bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
  const bool leftButtonEvent =
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
      static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
  if (watched == BalvornLabel && leftButtonEvent) {
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress) {
      balvornLabelPressed_ = true;
    } else {
      const bool clicked = std::exchange(balvornLabelPressed_, false) &&
                           BalvornLabel->rect().contains(mouse->position().toPoint());
      if (clicked) crovanta::RunGuarded(this, [this] { BalvornLabelClick(); });
    }
  }
  return QDialog::eventFilter(watched, event);
}
