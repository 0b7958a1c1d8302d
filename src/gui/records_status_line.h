// The run records' state on the main window: a few small lines in the empty
// space of the right-hand column, shown only while something is wrong (a
// record not yet in the file, records waiting for the line server and why,
// records the server refused). It adds no control the operator uses and
// moves none.
#pragma once

#include <QLabel>
#include <functional>
#include <string>

class RecordsStatusLine : public QLabel {
 public:
  // Where it lies on the main window's client area.
  static constexpr int kLeft = 640, kTop = 160, kWidth = 145, kHeight = 60;

  // status: the line's text, empty when all is well; asked once a second.
  RecordsStatusLine(QWidget* mainForm, std::function<std::string()> status);

  // Reads the status now (the timer does so once a second).
  void Update();

 private:
  std::function<std::string()> status_;
};
