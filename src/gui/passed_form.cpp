/*
 * Shows a frameless window under the main window without blocking. ShowBelowMain takes the place
 * and width from the main window's frame at each showing, so the notice follows a window that has
 * been moved, and then takes the keyboard; OKClick undoes both. The main window is held by a plain
 * pointer and must outlive the use of this one.
 */
#include "gui/passed_form.h"

#include <QLabel>
#include <QPushButton>

#include "gui/screen_fit.h"
#include "gui/widget_place.h"

namespace {
constexpr int kOverlap = 4;
}

TPassedForm::TPassedForm(QWidget* mainForm)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), mainForm_(mainForm) {
  setObjectName("PassedForm");
  setWindowTitle("PassedForm");
  setFont(PixelFont("MS Sans Serif", 11));
  resize(kClientWidth, kClientHeight);

  Label = new QLabel("Board has passed all tests", this);
  Label->setObjectName("Label");
  QPalette green = Label->palette();
  green.setColor(QPalette::WindowText, QColor(0, 128, 0));
  Label->setPalette(green);
  Label->setFont(PixelFont("Arial", 47));
  Place(Label, 41, 53, 551, 53);

  OK = new QPushButton("Continue", this);
  OK->setObjectName("OK");
  OK->setFont(PixelFont("MS Sans Serif", 16));
  OK->setDefault(true);
  Place(OK, 312, 192, 75, 25);
  connect(OK, &QPushButton::clicked, this, [this] { OKClick(); });
  KeepOnScreen(this);
}

// The notice goes and the keyboard goes back to the station window, not
// to whichever window the desktop would pick.
void TPassedForm::OKClick() {
  hide();
  mainForm_->raise();
  mainForm_->activateWindow();
}

void TPassedForm::FormShow() {
  QRect main = mainForm_->frameGeometry();
  // Top plus height is the first row below the main window, so the notice covers that window's
  // last 4 rows: a frame at 100 that is 400 high puts it at 496.
  move(main.left(), main.top() + main.height() - kOverlap);
  resize(main.width(), kClientHeight);
}

void TPassedForm::ShowBelowMain() {
  FormShow();
  show();
  raise();
  activateWindow();
  OK->setFocus();
}
