#pragma once
// TAboutForm: the About window. It shows the product's name, version and build,
// two information lines over a cosine gradient, the product icon, the maker's
// logo and address, and links to the maker's home, donation and contact pages.
// Where the desktop offers blur-behind and draws the window's frame itself, it
// takes a glass frame, elsewhere a flat, light look. The controls come from
// about_form.ui and are public members.
#include <QDialog>
#include <cstdint>
#include <memory>

#include "platform/window_composition.h"

class QFrame;
class QLabel;
class QToolButton;
namespace Ui {
class TAboutForm;
}

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  // A new window owned by `owner`; it is destroyed when it is closed.
  explicit TAboutForm(QWidget* owner);
  ~TAboutForm() override;

  // The controls of about_form.ui.
  QFrame* BakPanel = nullptr;
  QLabel* InfoLabel = nullptr;
  QLabel* IconImage = nullptr;
  QToolButton* ContactBt = nullptr;
  QToolButton* HomeBt = nullptr;
  QFrame* GoldPanel = nullptr;
  QLabel* ProdNameLabel = nullptr;
  QLabel* BakImage = nullptr;
  QLabel* BalvornImage = nullptr;
  QLabel* BalvornLabel = nullptr;
  QToolButton* DonateBt = nullptr;

  // The glass frame: off until FormShow finds the blur-behind service and a
  // desktop that draws it.
  struct GlassFrameSettings {
    bool Enabled = false;
    crovanta::platform::FrameMargins Margins{50, 0, 50, 25};
  } GlassFrame;

 public slots:
  void FormCreate();
  void FormShow();
  void BalvornLabelClick();
  void HomeBtClick();
  void DonateBtClick();
  void ContactBtClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TakeControls();
  void SetFonts();
  void SetGlassFrameEnabled(bool enabled);
  void ConnectHandlers();
  void CentreOnScreen();
  QRect BlurBand() const;

  std::unique_ptr<Ui::TAboutForm> ui_;
  bool balvornLabelPressed_ = false;  // a press on the maker's address waits for its release
};

// The About window while one exists, or nullptr.
extern TAboutForm* AboutForm;

// Asks the desktop window manager to blur what lies behind `window` within
// `blurRegion`: -1 when it has no such service, otherwise its own result.
std::int32_t EnableBlurBehind(crovanta::platform::NativeWindow window, bool enable,
                              const crovanta::platform::ClientRect& blurRegion,
                              bool transitionOnMaximized, std::uint32_t flags);
