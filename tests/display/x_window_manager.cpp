/*
 * Opens a short-lived connection of its own, asks the root window for _NET_SUPPORTING_WM_CHECK,
 * and answers true only when exactly one item comes back; no display counts as no manager.
 */
#include "x_window_manager.h"

#include <X11/Xlib.h>

bool XWindowManagerRunning() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool running =
      XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                         &type, &format, &count, &after, &data) == Success &&
      data && count == 1;
  if (data) XFree(data);
  XCloseDisplay(display);
  return running;
}
