/*
 * Keeps one operator name for the station: a modal dialog supplies it, a label and a button on the
 * main window show and clear it, and a single-shot timer clears it after idle time. Set is the one
 * place that changes the name, and it also tells the changed callback. Signing out, by click or by
 * timer, empties the name and asks again at once.
 */
#include "gui/operator_sign_in.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "gui/widget_place.h"

SignInDialog::SignInDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("SignInDialog");
  setWindowTitle("Sign in");
  setModal(true);
  auto* prompt = new QLabel("Scan your badge or type your name, then press Enter.", this);
  BadgeEdit = new QLineEdit(this);
  BadgeEdit->setObjectName("BadgeEdit");
  BadgeEdit->setMaxLength(kLongest);
  SignInButton = new QPushButton("Sign in", this);
  SignInButton->setObjectName("SignInButton");
  SignInButton->setDefault(true);
  SignInButton->setEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(BadgeEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(SignInButton);
  layout->addLayout(buttons);
  connect(BadgeEdit, &QLineEdit::textChanged, this,
          [this] { SignInButton->setEnabled(!Given().empty()); });
  // The scanner's Enter, or the operator's.
  connect(BadgeEdit, &QLineEdit::returnPressed, this, [this] {
    if (!Given().empty()) accept();
  });
  connect(SignInButton, &QPushButton::clicked, this, [this] {
    if (!Given().empty()) accept();
  });
}

// Control characters go first, so a tab joins its neighbours instead of becoming a space;
// simplified() then trims the ends and collapses inner runs of spaces. "  Ann   Lee\r" gives "Ann
// Lee". Input of spaces alone gives an empty string, which the dialog refuses.
std::string SignInDialog::Cleaned(const QString& typed) {
  QString kept;
  for (const QChar c : typed)
    if (!c.isNonCharacter() && c.category() != QChar::Other_Control) kept += c;
  return FromQt(kept.simplified().left(kLongest));
}

std::string SignInDialog::Given() const { return Cleaned(BadgeEdit->text()); }

OperatorSignIn::OperatorSignIn(QWidget* mainForm, int idleMinutes,
                               std::function<void(const std::string&)> changed,
                               std::function<bool()> busy)
    : mainForm_(mainForm), changed_(std::move(changed)), busy_(std::move(busy)) {
  OperatorName = new QLabel(mainForm);
  OperatorName->setObjectName("OperatorName");
  Place(OperatorName, kLeft, kTop, kNameWidth, kHeight);
  OperatorName->show();
  SignOutButton = new QPushButton("Sign out", mainForm);
  SignOutButton->setObjectName("SignOutButton");
  SignOutButton->setAutoDefault(false);
  SignOutButton->setFocusPolicy(Qt::NoFocus);
  Place(SignOutButton, kLeft + kNameWidth + 2, kTop, 144 - kNameWidth - 2, kHeight);
  SignOutButton->hide();
  // The widgets belong to mainForm but their handlers hold this object, so it must live as long as
  // they can still fire.
  QObject::connect(SignOutButton, &QPushButton::clicked, SignOutButton, [this] { SignOut(); });
  SignInIdleTimer = new QTimer(mainForm);
  SignInIdleTimer->setObjectName("SignInIdleTimer");
  SignInIdleTimer->setSingleShot(true);
  SignInIdleTimer->setInterval(idleMinutes * 60 * 1000);
  QObject::connect(SignInIdleTimer, &QTimer::timeout, SignInIdleTimer, [this] { IdleTimeUp(); });
  // An interval of 0 means no idle sign-out: Active() then leaves the timer stopped.
  if (idleMinutes <= 0) SignInIdleTimer->setInterval(0);
}

void OperatorSignIn::Set(const std::string& name) {
  name_ = name;
  OperatorName->setText(name.empty() ? QString() : "Operator: " + ToQt(name));
  OperatorName->setToolTip(OperatorName->text());
  SignOutButton->setVisible(!name.empty());
  if (changed_) changed_(name);
}

void OperatorSignIn::Ask() {
  // exec() runs a nested event loop, so a second request can arrive while the dialog is open; it
  // must not stack another one.
  if (asking_) return;
  asking_ = true;
  SignInDialog dialog(mainForm_);
  if (dialog.exec() == QDialog::Accepted) {
    Set(dialog.Given());
    Active();
  }
  asking_ = false;
}

void OperatorSignIn::SignOut() {
  SignInIdleTimer->stop();
  Set("");
  Ask();
}

void OperatorSignIn::Active() {
  if (SignInIdleTimer->interval() > 0 && !name_.empty()) SignInIdleTimer->start();
}

void OperatorSignIn::IdleTimeUp() {
  if (busy_ && busy_()) {
    // The timer is single-shot, so without this restart a busy station would not be checked again.
    SignInIdleTimer->start();  // not in the middle of a board: at the run's end
    return;
  }
  SignOut();
}
