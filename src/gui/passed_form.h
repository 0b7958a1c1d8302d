// The Passed window: a notice directly below the main window, shown without
// blocking after a good board. Its Continue button lies outside the visible
// area but holds the focus, so Enter or the space bar hide the window.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class TPassedForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 632;
  static constexpr int kClientHeight = 159;

  explicit TPassedForm(QWidget* mainForm);

  void ShowBelowMain();
  void OKClick();

 private:
  void FormShow();

  QWidget* mainForm_;
  QLabel* Label = nullptr;
  QPushButton* OK = nullptr;
};
