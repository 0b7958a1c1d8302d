// The application's title, as the task bar shows it. The main window's
// caption is a different text ("Manufacturing" spelt right there).
#pragma once

#include <QApplication>

inline constexpr const char* kApplicationTitle = "Vostrane USB Maufacturing Set Up";

// Names the application. Its title becomes the application name (the X
// window class the task bar groups the windows under), not a display name:
// a display name would be added to every window's caption.
inline void SetApplicationTitle() { QApplication::setApplicationName(kApplicationTitle); }
