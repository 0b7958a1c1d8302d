// Whether a window manager runs on the display, as the EWMH says: the root
// window names the manager's check window. Apart from the Qt code because
// the X headers' macros clash with Qt's.
#pragma once

bool XWindowManagerRunning();
