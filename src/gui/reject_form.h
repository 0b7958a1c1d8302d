// The Failed window: a large notice over the lower part of the main window,
// telling the operator to tag the board. Only its button closes it.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TRejectForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 632;
  static constexpr int kClientHeight = 270;

  explicit TRejectForm(QWidget* mainForm);

  // Places the window over the main window (from the Next button's row
  // down) and waits until the operator confirms.
  void ShowModal();

  // Escape and the window manager's close do not count as confirming.
  void reject() override {}

 private:
  void FormShow();

  QWidget* mainForm_;
  QLabel* ALabel = nullptr;
  QPushButton* CloseButton = nullptr;
};
