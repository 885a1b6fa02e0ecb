/*
 * Qt fills the background and the frame shape is switched off, so the paint handler only adds two
 * lines in the palette's Light colour.
 */
#include "about/bevel_panel.h"

#include <QPainter>

namespace crovanta {

BevelPanel::BevelPanel(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
}

void BevelPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Light));
  const QRect edge = rect();
  painter.drawLine(edge.topRight(), edge.bottomRight());
  painter.drawLine(edge.bottomLeft(), edge.bottomRight());
}

}  // namespace crovanta
