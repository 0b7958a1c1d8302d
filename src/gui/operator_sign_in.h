// The operator's sign-in, on a line that asks who is at the station: a
// dialog at start and again after the line's idle time, into which a
// keyboard-wedge badge scanner types the badge and Enter (or the operator
// types a name); the name on the main window and a one-click Sign out.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>

class SignInDialog : public QDialog {
 public:
  explicit SignInDialog(QWidget* parent);
  // The badge or name given: trimmed, control characters dropped, at most
  // kLongest characters.
  std::string Given() const;
  static std::string Cleaned(const QString& typed);
  static constexpr int kLongest = 64;

  QLineEdit* BadgeEdit;
  QPushButton* SignInButton;

 protected:
  void reject() override {}  // asked until someone signs in
};

class OperatorSignIn {
 public:
  // Where the name and Sign out lie on the main window's client area:
  // beside the picture, above the program version.
  static constexpr int kTop = 231, kLeft = 489, kNameWidth = 85, kHeight = 20;

  // changed: the operator now signed in (empty: signed out). busy: a run
  // is under way (the idle sign-out waits for its end).
  OperatorSignIn(QWidget* mainForm, int idleMinutes,
                 std::function<void(const std::string&)> changed, std::function<bool()> busy);

  // Asks who is at the station (modal) until a name is given.
  void Ask();
  // One click: nobody is signed in any more, and the station asks again.
  void SignOut();
  // A run has ended: the idle time counts from now.
  void Active();
  const std::string& Name() const { return name_; }

  QLabel* OperatorName;
  QPushButton* SignOutButton;
  QTimer* SignInIdleTimer;

 private:
  void Set(const std::string& name);
  void IdleTimeUp();

  QWidget* mainForm_;
  std::function<void(const std::string&)> changed_;
  std::function<bool()> busy_;
  std::string name_;
  bool asking_ = false;
};
