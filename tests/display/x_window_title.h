// A window's title as the X server holds it, as a window manager reads it.
// Apart from the Qt code because the X headers' macros clash with Qt's.
#pragma once

#include <string>

// _NET_WM_NAME, else WM_NAME, of the X window; "<none>" when it has
// neither, "<no display>" without a display.
std::string XWindowTitle(unsigned long window);
