/*
 * Reads a window's title over a connection of its own, stopping at the first of the two properties
 * that yields data.
 */
#include "x_window_title.h"

#include <X11/Xlib.h>

std::string XWindowTitle(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return "<no display>";
  XSync(display, False);
  std::string title = "<none>";
  for (const char* name : {"_NET_WM_NAME", "WM_NAME"}) {
    const Atom property = XInternAtom(display, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length 1024 counts 32-bit units, so at most 4096 bytes of title are fetched.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
      title.assign(reinterpret_cast<const char*>(data), count);
      XFree(data);
      break;
    }
  }
  XCloseDisplay(display);
  return title;
}
