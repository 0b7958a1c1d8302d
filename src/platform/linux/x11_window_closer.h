// Asks a program's top-level X window to close, as the window manager's
// close button does: a WM_DELETE_WINDOW client message. The window is
// found by its title (and the owning process when known), since the
// accessibility bus does not name X windows.
#pragma once

#include <string>

// Xlib's own name for its display, declared here to keep Xlib out of the header.
typedef struct _XDisplay Display;  // NOLINT(bugprone-reserved-identifier)

class X11WindowCloser {
 public:
  X11WindowCloser() = default;
  ~X11WindowCloser();
  X11WindowCloser(const X11WindowCloser&) = delete;
  X11WindowCloser& operator=(const X11WindowCloser&) = delete;

  // Sends the close request to every top-level window titled exactly
  // title, of process pid unless pid is 0; the number of windows asked.
  // Never waits for the program.
  int CloseByTitle(const std::string& title, unsigned pid);

 private:
  Display* Connection();

  Display* display_ = nullptr;
  bool tried_ = false;
};
