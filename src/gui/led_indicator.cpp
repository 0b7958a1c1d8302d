/*
 * Repaints a round LED only when its look may have changed: both setters first compare with the
 * stored state, and a new phase repaints only while the LED flashes, because otherwise it stays
 * dark.
 */
#include "gui/led_indicator.h"

#include <QPainter>

LedIndicator::LedIndicator(QColor color, QWidget* parent) : QWidget(parent), color_(color) {
  setFixedSize(sizeHint());
}

void LedIndicator::SetFlashing(bool flashing) {
  if (flashing == flashing_) return;
  flashing_ = flashing;
  if (flashing_) phaseOn_ = true;
  update();
}

void LedIndicator::SetPhase(bool on) {
  if (on == phaseOn_) return;
  phaseOn_ = on;
  if (flashing_) update();
}

void LedIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(64, 64, 64), 1));
  painter.setBrush(Lit() ? color_ : color_.darker(350));
  painter.drawEllipse(QRectF(1, 1, kDiameter, kDiameter));
}
