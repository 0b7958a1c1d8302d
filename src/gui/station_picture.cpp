/*
 * Paints a fixed 98 by 98 pixel image in code, back to front, so each later shape covers what lies
 * under it. The painter keeps its pen and brush between calls, so moving a shape also changes its
 * colours.
 */
#include "gui/station_picture.h"

#include <QPainter>
#include <QPainterPath>

QPixmap StationPicture() {
  QPixmap picture(98, 98);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  // The board, with a row of edge contacts.
  p.setPen(QPen(QColor(20, 70, 30), 2));
  p.setBrush(QColor(40, 130, 60));
  p.drawRoundedRect(QRectF(6, 14, 86, 70), 6, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(214, 176, 60));
  // The last contact spans x = 14 + 7 * 9 = 77 to 82.
  for (int i = 0; i < 8; ++i) p.drawRect(QRectF(14 + i * 9, 76, 5, 8));
  // The chip and its pins.
  p.setBrush(QColor(30, 30, 30));
  p.drawRect(QRectF(18, 28, 34, 34));
  p.setBrush(QColor(200, 200, 200));
  for (int i = 0; i < 5; ++i) {
    p.drawRect(QRectF(21 + i * 6.5, 24, 3, 4));
    p.drawRect(QRectF(21 + i * 6.5, 62, 3, 4));
  }
  // The coin.
  p.setPen(QPen(QColor(150, 110, 20), 2));
  p.setBrush(QColor(240, 200, 70));
  p.drawEllipse(QPointF(70, 40), 15, 15);
  p.setPen(QPen(QColor(150, 110, 20), 3));
  QPainterPath v;
  v.moveTo(63, 33);
  v.lineTo(70, 48);
  v.lineTo(77, 33);
  p.setBrush(Qt::NoBrush);
  p.drawPath(v);
  return picture;
}
