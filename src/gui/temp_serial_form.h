// "Change Once": the dialog that takes a serial number for the next board.
#pragma once

#include <QDialog>
#include <QPoint>

#include "station/station_view.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TTempSerial : public QDialog {
  Q_OBJECT

 public:
  TTempSerial();

  // Shows the dialog at `topLeft` with the number text and "For this
  // particular new card" chosen, and returns what the operator left.
  TempSerialAnswer Run(const std::string& initialText, QPoint topLeft);

 private:
  QLabel* Label = nullptr;
  QLineEdit* NewSerial = nullptr;
  QRadioButton* RadioJust = nullptr;
  QRadioButton* RadioOverwrite = nullptr;
  QPushButton* UseButton = nullptr;
  QPushButton* CancelButton = nullptr;
};
