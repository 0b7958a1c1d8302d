// Placing controls at their designed client positions.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>
#include <algorithm>

// Window sizes given for a whole window include a caption and borders of
// about this height; the real decoration varies between window managers, so
// a fixed allowance keeps the client areas the same everywhere.
inline constexpr int kWindowFrameAllowance = 30;

// The font the windows are designed in.
inline constexpr int kDesignFontPixels = 11;

// A window's place kept where it lies wholly on the screen; otherwise moved
// the least distance that brings it wholly on (its top-left corner first
// when it is larger than the screen). The window's caption and borders
// count.
inline QRect FitOnScreen(QRect window, const QRect& screen) {
  QRect outer = window.adjusted(0, -kWindowFrameAllowance, 0, 0);
  if (outer.right() > screen.right()) outer.moveRight(screen.right());
  if (outer.bottom() > screen.bottom()) outer.moveBottom(screen.bottom());
  if (outer.left() < screen.left()) outer.moveLeft(screen.left());
  if (outer.top() < screen.top()) outer.moveTop(screen.top());
  return outer.adjusted(0, kWindowFrameAllowance, 0, 0);
}

// The log window's place: moved sideways wholly on to the screen, and kept
// below its designed top (below the station window's full height, so the
// station window never covers its caption) with its height cut to the
// screen, while at least minHeight of it is left there; on a screen too
// short for that, moved up as FitOnScreen does.
inline QRect FitBelowOnScreen(QRect window, const QRect& screen, int minHeight) {
  const int room = screen.bottom() + 1 - window.top();
  if (room < minHeight) return FitOnScreen(window, screen);
  window.setHeight(std::min(window.height(), room));
  return FitOnScreen(window, screen);
}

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
