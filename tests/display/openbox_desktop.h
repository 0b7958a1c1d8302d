// An operator's desktop on the test's Xvfb display: openbox managing the
// windows (frames, placement, the keyboard focus), and xdotool sending real
// input through the X server, as the operator's keyboard and mouse do.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QtTest>

#include "x_window_manager.h"

class OpenboxDesktop {
 public:
  // Starts openbox and waits (up to 10 s) until it manages the display.
  bool Start() {
    process_.start(OPENBOX, {"--sm-disable"});
    if (!process_.waitForStarted()) return false;
    return QTest::qWaitFor(XWindowManagerRunning, 10000);
  }

  ~OpenboxDesktop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished();
  }

 private:
  QProcess process_;
};

inline bool Xdotool(const QStringList& arguments) {
  return QProcess::execute(XDOTOOL, arguments) == 0;
}
