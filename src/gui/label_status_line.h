// The labels' line under the run buttons: what became of the last board's
// serial label or reject tag, in red when the printer did not take it, and
// a Reprint button. Shown only on a line that prints labels, so a station
// without the line's settings looks as it always has.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <string>

class LabelStatusLine {
 public:
  // Where they lie on the main window's client area: under Program and
  // Test, above the hidden Serial Numbers group.
  static constexpr int kTop = 270, kLeft = 11, kTextWidth = 300, kHeight = 14;

  explicit LabelStatusLine(QWidget* mainForm);

  // The line's text; problem: shown in red. reprint: whether there is a
  // label to print again.
  void Show(const std::string& text, bool problem, bool reprint);
  // Show, from any thread (it follows on the window's thread).
  void ShowLater(const std::string& text, bool problem, bool reprint);
  void SetOnReprint(std::function<void()> reprint) { reprint_ = std::move(reprint); }

  QLabel* LabelStatus;
  QPushButton* ReprintButton;

 private:
  std::function<void()> reprint_;
};
