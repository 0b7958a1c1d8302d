// The diagnostic log window. It collects lines whether shown or not, and is
// shown only when the station was started with two or more parameters.
#pragma once

#include <QWidget>

class DiagLog;
class QPlainTextEdit;
class QTimer;

class TDiagForm : public QWidget {
  Q_OBJECT

 public:
  TDiagForm(DiagLog& log, int positionalParameters);
  ~TDiagForm() override;

  // 100 ms after new lines: trims the log and shows what changed since.
  void TheTimerTimer();

 private:
  void FormCreate(int positionalParameters);

  DiagLog& log_;
  bool changed_ = true;
  QPlainTextEdit* Output = nullptr;
  QTimer* TheTimer = nullptr;
};
