#pragma once
// A panel painted in its own colour with a lowered one-pixel bevel drawn only on
// its right and bottom edges, where a lowered bevel catches the light.
#include <QFrame>

namespace crovanta {

class BevelPanel : public QFrame {
  Q_OBJECT

 public:
  explicit BevelPanel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace crovanta
