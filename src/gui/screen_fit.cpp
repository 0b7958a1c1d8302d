/*
 * Brings a window back when part of its frame lies off the available screen area. KeepOnScreen
 * attaches a ScreenFitter, which reacts to show, move and resize events and, after each showing,
 * polls on a timer for the frame. Its Fit lets ClientOnScreen work out the wanted client area,
 * then applies it by resizing and by MoveFrameTo. Those calls can raise further events that lead
 * back into Fit, which returns early once the frame lies inside.
 */
#include "gui/screen_fit.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

QRect ClientOnScreen(const QRect& frame, const QRect& client, const QRect& area) {
  // The frame's thickness on each side.
  const int left = client.left() - frame.left();
  const int top = client.top() - frame.top();
  const int right = frame.right() - client.right();
  const int bottom = frame.bottom() - client.bottom();
  QRect outer = frame;
  outer.setWidth(std::min(outer.width(), area.width()));
  outer.setHeight(std::min(outer.height(), area.height()));
  // Right and bottom are corrected before left and top, so the top-left corner has the last word.
  // In an area from 0 to 1919, a frame 300 wide at 1800 ends at 2099 and is moved to 1620.
  if (outer.right() > area.right()) outer.moveRight(area.right());
  if (outer.bottom() > area.bottom()) outer.moveBottom(area.bottom());
  if (outer.left() < area.left()) outer.moveLeft(area.left());
  if (outer.top() < area.top()) outer.moveTop(area.top());
  return outer.adjusted(left, top, -right, -bottom);
}

void MoveFrameTo(QWidget* window, const QPoint& topLeft) {
  window->move(topLeft);
  if (window->frameGeometry() != window->geometry()) return;  // framed: move() was right
  // Not framed yet: the native window is told that the point is its
  // frame's, so the manager puts the frame there.
  window->winId();
  // The handle is null until a native window exists, which is why winId() is called first.
  if (QWindow* handle = window->windowHandle()) handle->setFramePosition(topLeft);
}

namespace {

// How often and how long the watcher looks for the frame after a showing.
constexpr int kFrameLookMs = 50;
constexpr int kFrameLooks = 40;

class ScreenFitter : public QObject {
 public:
  // The window is the watcher's parent, so both go together and nobody has to keep the pointer.
  explicit ScreenFitter(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    look_.setInterval(kFrameLookMs);
    connect(&look_, &QTimer::timeout, this, [this] { LookForTheFrame(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && window_->isVisible()) {
      switch (event->type()) {
        case QEvent::Show:
          looks_ = 0;
          look_.start();
          Fit();
          break;
        case QEvent::Move:
        case QEvent::Resize:
          Fit();
          break;
        default:
          break;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void LookForTheFrame() {
    const bool framed = window_->frameGeometry() != window_->geometry();
    // A frameless window keeps its two rectangles equal, so only the limit of 40 looks or hiding
    // it ends the polling.
    if (!window_->isVisible() || framed || ++looks_ >= kFrameLooks) look_.stop();
    if (framed && window_->isVisible()) Fit();
  }

  void Fit() {
    const QScreen* screen = window_->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window_->frameGeometry();
    if (area.contains(frame)) return;
    const QRect client = ClientOnScreen(frame, window_->geometry(), area);
    if (client.size() != window_->size()) {
      // A window of fixed size keeps it; it is only moved.
      const QSize fitted = client.size().expandedTo(window_->minimumSize());
      if (fitted != window_->size() && window_->minimumSize() != window_->maximumSize()) {
        window_->resize(fitted);
      }
    }
    // MoveFrameTo wants the frame's corner, so the frame's thickness is taken off the client's: a
    // client wanted at (8, 31) inside borders of 8 and 31 puts the frame at (0, 0).
    MoveFrameTo(window_, client.topLeft() - (window_->geometry().topLeft() - frame.topLeft()));
  }

  QWidget* window_;
  QTimer look_;
  int looks_ = 0;
};

}  // namespace

void KeepOnScreen(QWidget* window) { new ScreenFitter(window); }
