#include "desktop/single_clicks.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

namespace crovanta {
namespace {

// Swallows the double-click event, which Qt would turn into a second press;
// the release that follows then finds the button up and clicks nothing.
class DoubleClickSwallower : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick) return true;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void CountDoubleClicksOnceOnButtons(QWidget* window) {
  auto* swallower = new DoubleClickSwallower(window);
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
    button->installEventFilter(swallower);
}

}  // namespace crovanta
