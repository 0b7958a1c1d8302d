/*
 * Builds a fixed-size modal dialog once and lets it be asked again and again. The constructor lays
 * out the controls and wires the two buttons to accept and reject; Run resets the fields, blocks
 * in exec() and copies the controls' state into a plain answer. The typed text is not checked
 * here.
 */
#include "gui/temp_serial_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "gui/qt_text.h"
#include "gui/screen_fit.h"
#include "gui/widget_place.h"

TTempSerial::TTempSerial() {
  setObjectName("TempSerial");
  setWindowTitle("Temporary Serial Number");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setAttribute(Qt::WA_QuitOnClose, false);  // the station window ends the program
  KeepOnScreen(this);
  setFont(PixelFont("MS Sans Serif", kDesignFontPixels));
  setFixedSize(273, 135);

  Label = new QLabel("Temporary Serial Number:", this);
  Label->setObjectName("Label");
  Place(Label, 8, 8, 183, 20);
  NewSerial = new QLineEdit("123456", this);
  NewSerial->setObjectName("NewSerial");
  Place(NewSerial, 191, 4, 72, 28);
  RadioJust = new QRadioButton("For this particular new card", this);
  RadioJust->setObjectName("RadioJust");
  RadioJust->setChecked(true);
  Place(RadioJust, 12, 42, 241, 17);
  // Both radio buttons have the dialog as parent, so Qt treats them as one exclusive group:
  // checking either clears the other.
  RadioOverwrite = new QRadioButton("Use this instead of the stored number", this);
  RadioOverwrite->setObjectName("RadioOverwrite");
  Place(RadioOverwrite, 12, 65, 241, 17);
  UseButton = new QPushButton("&Use", this);
  UseButton->setObjectName("UseButton");
  UseButton->setDefault(true);
  Place(UseButton, 184, 93, 79, 29);
  CancelButton = new QPushButton("&Cancel", this);
  CancelButton->setObjectName("CancelButton");
  Place(CancelButton, 12, 93, 79, 29);
  connect(UseButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The controls keep their state between calls, so text and choice are set anew before the dialog
// shows.
TempSerialAnswer TTempSerial::Run(const std::string& initialText, QPoint topLeft) {
  move(topLeft);
  NewSerial->setText(ToQt(initialText));
  RadioJust->setChecked(true);
  NewSerial->setFocus();
  TempSerialAnswer answer;
  answer.accepted = exec() == QDialog::Accepted;
  // These fields are filled after a cancel too, so accepted must be looked at first.
  answer.text = FromQt(NewSerial->text());
  answer.radioJust = RadioJust->isChecked();
  answer.radioOverwrite = RadioOverwrite->isChecked();
  return answer;
}
