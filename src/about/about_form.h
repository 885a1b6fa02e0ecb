#pragma once
// TAboutForm: the About window. It shows the product's name, version and build,
// two information lines over a cosine gradient, the product icon, the maker's
// logo and address, and links to the maker's home, donation and contact pages.
// Where the desktop offers blur-behind it takes a glass frame, elsewhere a flat,
// light look. The controls come from about_form.ui and are public members.
#include <QDialog>
#include <cstdint>

#include "platform/window_composition.h"
#include "ui_about_form.h"

class TAboutForm : public QDialog, public Ui::TAboutForm {
  Q_OBJECT

 public:
  // A new window owned by `owner`; it is destroyed when it is closed.
  explicit TAboutForm(QWidget* owner);
  ~TAboutForm() override;

  // The glass frame: off until FormShow finds the blur-behind service.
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
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetFonts();
  void SetGlassFrameEnabled(bool enabled);
  void ConnectHandlers();
  void CentreOnScreen();
};

// The About window while one exists, or nullptr.
extern TAboutForm* AboutForm;

// Asks the desktop window manager to blur what lies behind `window` within
// `blurRegion`: -1 when it has no such service, otherwise its own result.
std::int32_t EnableBlurBehind(crovanta::platform::NativeWindow window, bool enable,
                              const crovanta::platform::ClientRect& blurRegion,
                              bool transitionOnMaximized, std::uint32_t flags);
