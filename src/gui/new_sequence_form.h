// "Change All": the dialog that sets the serial number file's last number.
#pragma once

#include <QDialog>
#include <QPoint>

#include "station/station_view.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TNewSequence : public QDialog {
  Q_OBJECT

 public:
  TNewSequence();

  // Shows the dialog at `topLeft` naming the file and offering the number,
  // and returns what the operator left.
  NewSequenceAnswer Run(const std::string& filePath, const std::string& initialText,
                        QPoint topLeft);

  // The longest tail of the path whose label, with 20 pixels to spare, fits
  // the dialog's width.
  void SetFileName(const QString& path);
  QString FileNameCaption() const;

 private:
  QLabel* Label1 = nullptr;
  QLabel* FileName = nullptr;
  QLabel* Label = nullptr;
  QLineEdit* NewSerial = nullptr;
  QPushButton* UseButton = nullptr;
  QPushButton* CancelButton = nullptr;
};
