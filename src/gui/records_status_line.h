// The run records' state on the main window: a few small lines in the empty
// space of the right-hand column, shown only while something is wrong (a
// record not yet in the file, records waiting for the line server and why,
// records the server refused). It adds no control the operator uses and
// moves none.
#pragma once

#include <QLabel>
#include <functional>
#include <string>

class QTimer;

class RecordsStatusLine : public QLabel {
 public:
  // Where it lies on the main window's client area.
  static constexpr int kLeft = 640, kTop = 160, kWidth = 145, kHeight = 60;

  // status: the line's text, empty when all is well. It is read at once,
  // whenever Changed is called, and once a second while it is not empty
  // (what waits is counted down as it goes); an idle station with nothing
  // wrong is never woken for it.
  RecordsStatusLine(QWidget* mainForm, std::function<std::string()> status);

  // Reads the status now.
  void Update();
  // What the status is made of may have changed; callable from any thread
  // (the read follows on the window's thread).
  void Changed();

 private:
  std::function<std::string()> status_;
  QTimer* recheck_ = nullptr;
};
