// Placing controls at their designed client positions.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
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

// Sets a label's text at the given pixel height, or smaller when the fonts
// at hand are too wide for the label's fixed width, so that no end is lost.
inline void SetFittedText(QLabel* label, const QString& text, int pixels) {
  constexpr int kSmallest = 9;
  QFont font = label->font();
  font.setPixelSize(pixels);
  while (pixels > kSmallest && QFontMetrics(font).horizontalAdvance(text) > label->width()) {
    font.setPixelSize(--pixels);
  }
  label->setFont(font);
  label->setText(text);
}
