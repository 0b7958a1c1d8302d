/*
 * Shows a frameless modal notice over the main window and blocks its caller until the button is
 * pressed. ShowModal takes the position and width from the main window's current frame, then runs
 * exec(); the button's accept() ends that loop, while reject() does nothing. The main window is
 * not owned and has to exist at each showing.
 */
#include "gui/reject_form.h"

#include <QLabel>
#include <QPushButton>

#include "gui/screen_fit.h"
#include "gui/widget_place.h"

namespace {
constexpr int kNextButtonTop = 236;
constexpr int kBelowNextButton = 16;
}  // namespace

TRejectForm::TRejectForm(QWidget* mainForm)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), mainForm_(mainForm) {
  setObjectName("RejectForm");
  setWindowTitle("RejectForm");
  setModal(true);
  setFont(PixelFont("MS Sans Serif", 11));
  resize(kClientWidth, kClientHeight);
  QPalette red = palette();
  red.setColor(QPalette::WindowText, Qt::red);

  ALabel = new QLabel("Failed", this);
  ALabel->setObjectName("ALabel");
  ALabel->setPalette(red);
  ALabel->setFont(PixelFont("Arial Black", 147, true));
  ALabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Place(ALabel, 45, -1, 490, 204);

  auto* tag = new QLabel(this);
  tag->setPalette(red);
  tag->setFont(PixelFont("MS Sans Serif", 21));
  Place(tag, 56, 184, 531, 25);
  SetFittedText(tag, "Write the failure reason on a reject tag and attach to the board", 21);

  CloseButton = new QPushButton("Board has been rejected - I want to carry on", this);
  CloseButton->setObjectName("CloseButton");
  CloseButton->setFont(PixelFont("MS Sans Serif", 16));
  CloseButton->setDefault(true);
  Place(CloseButton, 104, 216, 401, 33);
  connect(CloseButton, &QPushButton::clicked, this, [this] { accept(); });
  KeepOnScreen(this);
}

void TRejectForm::FormShow() {
  QRect main = mainForm_->frameGeometry();
  // The two offsets make 252, counted from the top of the frame: a main window at 100 puts the
  // notice at 352, leaving its upper part in view.
  move(main.left(), main.top() + kNextButtonTop + kBelowNextButton);
  resize(main.width(), kClientHeight);
}

void TRejectForm::ShowModal() {
  FormShow();
  // Has to come before exec(), which returns only after the dialog has closed.
  CloseButton->setFocus();
  exec();
}
