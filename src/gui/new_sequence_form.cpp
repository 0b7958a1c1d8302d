/*
 * Builds a small fixed-size dialog that shows the end of a file's path and lets the operator edit
 * one line of text. The constructor lays the widgets out once; Run then refills the path label and
 * the edit box, blocks in exec() and returns the outcome with the text left in the box. The
 * buttons only end exec() by accept or reject: no file is read or written here, so acting on the
 * answer is the caller's part.
 */
#include "gui/new_sequence_form.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/qt_text.h"
#include "gui/screen_fit.h"
#include "gui/widget_place.h"

namespace {
constexpr int kSpare = 20;
}

TNewSequence::TNewSequence() {
  setObjectName("NewSequence");
  setWindowTitle("New Sequence");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setAttribute(Qt::WA_QuitOnClose, false);  // the station window ends the program
  KeepOnScreen(this);
  setFont(PixelFont("MS Sans Serif", kDesignFontPixels));
  // 291 by 153 is the whole window; the client area is what is left inside
  // the caption and borders.
  setFixedSize(291, 153 - kWindowFrameAllowance);

  Label1 = new QLabel("Serial Number File is:", this);
  Label1->setObjectName("Label1");
  Place(Label1, 12, 8, 140, 13);
  Label1->adjustSize();
  FileName = new QLabel("File Name", this);
  FileName->setObjectName("FileName");
  FileName->move(12, 28);
  FileName->adjustSize();
  Label = new QLabel("Last Used Serial Number:", this);
  Label->setObjectName("Label");
  Place(Label, 8, 48, 181, 20);
  NewSerial = new QLineEdit("123456", this);
  NewSerial->setObjectName("NewSerial");
  Place(NewSerial, 199, 44, 72, 28);
  UseButton = new QPushButton("&Modify File", this);
  UseButton->setObjectName("UseButton");
  UseButton->setDefault(true);
  Place(UseButton, 192, 85, 79, 29);
  CancelButton = new QPushButton("&Cancel", this);
  CancelButton->setObjectName("CancelButton");
  Place(CancelButton, 12, 85, 79, 29);
  connect(UseButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TNewSequence::SetFileName(const QString& path) {
  QFontMetrics metrics(FileName->font());
  qsizetype dropped = 0;
  QString shown = path;
  // Characters go one at a time from the front, so the end of the path survives longest. At the
  // fixed width of 291, text up to 271 pixels wide is kept. The test on dropped ends the loop with
  // an empty label if not even the last character fits.
  while (metrics.horizontalAdvance(shown) + kSpare > width() && dropped < path.size()) {
    ++dropped;
    shown = path.mid(dropped);
  }
  FileName->setText(shown);
  FileName->adjustSize();
}

QString TNewSequence::FileNameCaption() const { return FileName->text(); }

NewSequenceAnswer TNewSequence::Run(const std::string& filePath, const std::string& initialText,
                                    QPoint topLeft) {
  move(topLeft);
  SetFileName(ToQt(filePath));
  NewSerial->setText(ToQt(initialText));
  NewSerial->setFocus();
  NewSequenceAnswer answer;
  answer.accepted = exec() == QDialog::Accepted;
  // The text is read after a cancel too, so accepted has to be looked at first.
  answer.text = FromQt(NewSerial->text());
  return answer;
}
