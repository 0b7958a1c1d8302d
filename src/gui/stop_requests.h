// The system asking the station to stop while it runs: SIGTERM, SIGHUP (the
// end of the session or of its terminal) and SIGINT on POSIX systems, the
// end of the desktop session on Windows. Each ends the event loop as the
// window's close does, so the station closes the same way: the run under
// way is recorded as abandoned and the records are kept.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

class StopRequests : public QObject {
 public:
  // closing: what the station does as it closes, run once as the event loop
  // ends, whatever ended it. On Windows the system ends the process right
  // after the session's end is announced, so it cannot wait for later.
  explicit StopRequests(std::function<void()> closing);
  ~StopRequests() override;  // the signals act as they did before
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  // The system asked the station to stop (not the operator): notices that
  // wait for an operator are not shown then.
  bool BySystem() const { return bySystem_; }

 private:
  void Stop();

  std::function<void()> closing_;
  bool bySystem_ = false;
  QSocketNotifier* notifier_ = nullptr;
};

// A notice for the operator once the station's windows have closed (what
// closing left undone); returns when it is confirmed.
void ShowNoticeAfterClose(const QString& caption, const QString& text);
