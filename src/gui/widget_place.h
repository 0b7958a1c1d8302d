// Placing controls at their designed client positions.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

inline void Place(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(left, top, width, height);
}

// A font of a given pixel height.
inline QFont PixelFont(const QString& family, int pixels, bool bold = false) {
  QFont font;
  // Where the family is missing, a face of the same widths stands in.
  font.setFamilies({family, QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}
