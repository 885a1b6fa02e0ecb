#pragma once
// A double-click on a control as a user makes it, through the window system:
// press, release, press, release in quick succession on its window.
#include <QTest>
#include <QWidget>

namespace crovanta::testing {

inline void DoubleClick(QWidget* control) {
  QWidget* window = control->window();
  QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {},
                     control->mapTo(window, control->rect().center()));
}

}  // namespace crovanta::testing
