#include "gui/main_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <initializer_list>

#include "gui/new_sequence_form.h"
#include "gui/passed_form.h"
#include "gui/qt_text.h"
#include "gui/reject_form.h"
#include "gui/screen_fit.h"
#include "gui/station_picture.h"
#include "gui/temp_serial_form.h"
#include "gui/widget_place.h"
#include "sequence/engine.h"
#include "sequence/startup.h"
#include "serial/serial_overrides.h"
#include "station/product_config_loader.h"
#include "station/report_failure.h"
#include "station/station.h"

namespace {

constexpr int kCommentPixels = 17;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  if (name) label->setObjectName(name);
  label->move(left, top);
  label->adjustSize();
  return label;
}

QLabel* MakePanel(QWidget* parent, const char* name, int left, int top) {
  auto* panel = new QLabel("123456", parent);
  panel->setObjectName(name);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setAlignment(Qt::AlignCenter);
  panel->setAutoFillBackground(true);
  Place(panel, left, top, 78, 24);
  return panel;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int left, int top,
                        int width, int height) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  Place(button, left, top, width, height);
  return button;
}

QTimer* MakeTimer(QObject* parent, const char* name, int intervalMs) {
  auto* timer = new QTimer(parent);
  timer->setObjectName(name);
  timer->setInterval(intervalMs);
  return timer;
}

}  // namespace

TMainForm::TMainForm()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName("MainForm");
  setWindowTitle("Vostrane USB Manufacturing Set Up");
  setFont(PixelFont("MS Sans Serif", kDesignFontPixels));
  setFixedSize(kClientWidth, kClientHeight);
  BuildControls();
  ConnectHandlers();
  KeepOnScreen(this);
  // The action timer runs from the start and acts once the station is
  // attached; it rests while the engine is idle (FollowEngine). The link
  // timer follows the link (FollowLink).
  ActionTimer->start();
}

TMainForm::~TMainForm() = default;

void TMainForm::SetStation(Station* station) {
  station_ = station;
  ticks_ = station ? std::make_unique<TickDriver>(*station) : nullptr;
}

void TMainForm::BuildControls() {
  Progress = new QPlainTextEdit("Progress", this);
  Progress->setObjectName("Progress");
  Progress->setReadOnly(true);
  // Instructions only: the box takes no focus and its text cannot be picked
  // up, so the keyboard stays with the buttons.
  Progress->setFocusPolicy(Qt::NoFocus);
  Progress->setTextInteractionFlags(Qt::NoTextInteraction);
  Progress->viewport()->setCursor(Qt::ArrowCursor);
  Progress->setFont(PixelFont("Arial", 13));
  Place(Progress, 8, 8, 609, 185);
  SetProgressRed(false);

  Comment = new QLabel(this);
  Comment->setObjectName("Comment");
  Comment->setAlignment(Qt::AlignCenter);
  Comment->setFont(PixelFont("MS Sans Serif", kCommentPixels));
  Place(Comment, 200, 201, 433, 20);

  auto* serialLabel = new QLabel("Serial Number:", this);
  serialLabel->setAlignment(Qt::AlignCenter);
  Place(serialLabel, 12, 202, 109, 20);

  SerNo = MakePanel(this, "SerNo", 119, 201);
  SerNo->setFont(PixelFont("Arial", 17));

  Image = new QLabel(this);
  Image->setObjectName("Image");
  Image->setScaledContents(true);
  Image->setPixmap(StationPicture());
  Place(Image, 423, 231, 49, 49);

  Label1 = new QLabel("Program Version 3.0", this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  Place(Label1, 489, 253, 144, 20);

  SelConfig = new QComboBox(this);
  SelConfig->setObjectName("SelConfig");
  SelConfig->setEditable(false);
  SelConfig->setFont(PixelFont("Arial", 16, true));
  Place(SelConfig, 624, 8, 161, 27);

  Label2 = MakeLabel(this, "Label2", "Firmware Image:", 628, 44);
  ImageName = MakeLabel(this, "ImageName", "", 644, 60);
  Label4 = MakeLabel(this, "Label4", "Hardwarwe Type:", 628, 84);
  HWType = MakeLabel(this, "HWType", "", 644, 100);
  Label3 = MakeLabel(this, "Label3", "Chip Serial:", 628, 124);
  USBSerial = MakeLabel(this, "USBSerial", "", 644, 140);

  // Program is made after Next and so lies in front of it.
  NextButton = MakeButton(this, "NextButton", "&Next >", 11, 236, 81, 33);
  NewButton = MakeButton(this, "NewButton", "&Program", 11, 236, 81, 33);
  NewButton->setToolTip("Program and test a new board");
  NewButton->raise();
  // Covered, Next takes no click, key or focus: it is hidden until Program
  // and Test make way for it.
  NextButton->hide();
  RetestButton = MakeButton(this, "RetestButton", "&Test", 97, 236, 81, 33);
  RetestButton->setToolTip("Test a board that's already programmed");
  FailButton = MakeButton(this, "FailButton", "&Failed", 234, 236, 81, 33);
  EngineerButton = MakeButton(this, "EngineerButton", "&Advanced", 688, 240, 81, 33);
  // Failed and Advanced are never in the tab chain and never hold the
  // focus, so no Space or Return can press them: a click, or Alt+F and
  // Alt+A, which do not move the focus either.
  FailButton->setFocusPolicy(Qt::NoFocus);
  EngineerButton->setFocusPolicy(Qt::NoFocus);

  GroupBox1 = new QGroupBox("Serial Numbers", this);
  GroupBox1->setObjectName("GroupBox1");
  Place(GroupBox1, 12, 284, 761, 65);
  ChangeButton = MakeButton(GroupBox1, "ChangeButton", "Change Once", 25, 23, 120, 30);
  ChangeAllButton = MakeButton(GroupBox1, "ChangeAllButton", "Change All", 165, 23, 120, 30);
  RecordsButton = MakeButton(GroupBox1, "RecordsButton", "Records", 305, 23, 120, 30);
  RecordsButton->setToolTip("First-pass yield and failure reasons of this station's board runs");
  RecordsButton->hide();
  auto* lastUsedLabel = new QLabel("Number Last Used:", GroupBox1);
  lastUsedLabel->setAlignment(Qt::AlignCenter);
  Place(lastUsedLabel, 524, 25, 137, 20);
  LastSerNo = MakePanel(GroupBox1, "LastSerNo", 667, 21);
  LastSerNo->setToolTip("The last Serial number programmed by this PC");

  ActionTimer = MakeTimer(this, "ActionTimer", kActionTimerMs);
  USBLink = MakeTimer(this, "USBLink", kLinkTimerMs);
  SetTabChain(true);
}

// The keyboard's reach, by the station's moment (the operator's guide, under
// "Keys and focus", tells the same): idle on a welcome row, the variant
// list, Program and Test, and with Advanced open the serial number buttons
// and Records; in a run, Next alone while it is enabled, every other control
// out of the chain, so a stray Tab has nowhere to go. A click or a control's
// Alt shortcut still works at any moment. Tab focus only: a click on one of
// them does not leave the focus there.
void TMainForm::SetTabChain(bool idle) {
  const Qt::FocusPolicy policy = idle ? Qt::TabFocus : Qt::NoFocus;
  for (QWidget* w :
       std::initializer_list<QWidget*>{SelConfig, ChangeButton, ChangeAllButton, RecordsButton}) {
    if (!idle) ParkFocus(w);
    w->setFocusPolicy(policy);
  }
}

void TMainForm::SetRecordsOpener(std::function<void()> open) {
  recordsOpener_ = std::move(open);
  RecordsButton->setVisible(static_cast<bool>(recordsOpener_));
}

void TMainForm::Run(void (*handler)(Station&)) {
  if (!station_) return;
  handler(*station_);
  FollowEngine();
}

// A timer stopped by anyone else is left alone.
void TMainForm::FollowEngine() {
  if (ticks_->ActionTimerMayRest()) {
    if (!ActionTimer->isActive()) return;
    ActionTimer->stop();
    resting_ = true;
  } else if (resting_) {
    resting_ = false;
    ActionTimer->start();
  }
}

void TMainForm::ConnectHandlers() {
  connect(NextButton, &QPushButton::clicked, this, [this] { Run(NextButtonClick); });
  connect(NewButton, &QPushButton::clicked, this, [this] { Run(NewButtonClick); });
  connect(RetestButton, &QPushButton::clicked, this, [this] { Run(RetestButtonClick); });
  connect(FailButton, &QPushButton::clicked, this, [this] { Run(FailButtonClick); });
  connect(EngineerButton, &QPushButton::clicked, this, [this] { Run(EngineerButtonClick); });
  connect(ChangeButton, &QPushButton::clicked, this, [this] { Run(ChangeButtonClick); });
  connect(ChangeAllButton, &QPushButton::clicked, this, [this] { Run(ChangeAllButtonClick); });
  connect(RecordsButton, &QPushButton::clicked, this, [this] {
    if (recordsOpener_) recordsOpener_();
  });
  connect(SelConfig, &QComboBox::activated, this, [this](int index) {
    if (station_) SelConfigSelect(*station_, index);
  });
  connect(ActionTimer, &QTimer::timeout, this, [this] {
    if (!ticksByHand_) ActionTick();
  });
  connect(USBLink, &QTimer::timeout, this, [this] {
    if (!ticksByHand_) LinkTick();
  });
}

void TMainForm::ActionTick() {
  if (!ticks_) return;
  ticks_->ActionTimer();
  FollowEngine();
  FollowLink();
}

void TMainForm::LinkTick() {
  if (ticks_) ticks_->LinkTimer();
}

bool TMainForm::StepForTesting() {
  for (int poll = 0; poll < TickDriver::kLinkPollsPerAction && USBLink->isActive(); ++poll) {
    LinkTick();
  }
  if (!ActionTimer->isActive()) return false;
  ActionTick();
  return true;
}

// The link only becomes active or inactive within a stage or a failure
// report, so looking after every tick keeps the 10 ms timer running exactly
// while there is something to poll.
void TMainForm::FollowLink() {
  const bool active = ticks_ && ticks_->LinkTimerWanted();
  if (active == USBLink->isActive()) return;
  if (active) {
    USBLink->start();
  } else {
    USBLink->stop();
  }
}

void TMainForm::AttachWindows(TRejectForm* failed, TPassedForm* passed, TTempSerial* tempSerial,
                              TNewSequence* newSequence) {
  failed_ = failed;
  passed_ = passed;
  tempSerial_ = tempSerial;
  newSequence_ = newSequence;
}

void TMainForm::SetComment(const std::string& title) {
  SetFittedText(Comment, ToQt(LabelText(title)), kCommentPixels);
}

void TMainForm::SetProgress(const std::string& text) { Progress->setPlainText(ToQt(text)); }

// A new line after the text; a text that already ends with a line break
// gets no empty line in between.
void TMainForm::AppendProgressLine(const std::string& line) {
  QString text = Progress->toPlainText();
  if (!text.isEmpty() && !text.endsWith('\n')) text += '\n';
  Progress->setPlainText(text + ToQt(line));
}

void TMainForm::SetProgressRed(bool red) {
  QPalette palette = Progress->palette();
  palette.setColor(QPalette::Text, red ? QColor(Qt::red) : QColor(Qt::black));
  Progress->setPalette(palette);
}

void TMainForm::SetSerNoCaption(const std::string& caption) { SerNo->setText(ToQt(caption)); }

void TMainForm::SetSerNoColor(Rgb color) {
  QPalette palette = SerNo->palette();
  palette.setColor(QPalette::Window, QColor(color.r, color.g, color.b));
  palette.setColor(QPalette::WindowText, Qt::black);
  SerNo->setPalette(palette);
}

void TMainForm::SetSerNoHint(const std::string& hint) { SerNo->setToolTip(ToQt(hint)); }

void TMainForm::SetLastSerNo(const std::string& caption) { LastSerNo->setText(ToQt(caption)); }

std::string TMainForm::LastSerNoCaption() const { return FromQt(LastSerNo->text()); }

// A focused button that is hidden or disabled hands the focus on along the
// tab chain, which could put it on Failed, where one Space rejects the
// board. The window itself takes the focus instead: keys do nothing there.
void TMainForm::ParkFocus(QWidget* leaving) {
  if (leaving->hasFocus()) setFocus(Qt::OtherFocusReason);
}

// Program and Test show exactly while no run is under way.
void TMainForm::SetRunButtonsVisible(bool visible) {
  if (visible) {
    ParkFocus(NextButton);
  } else {
    ParkFocus(NewButton);
    ParkFocus(RetestButton);
  }
  NewButton->setVisible(visible);
  RetestButton->setVisible(visible);
  NextButton->setVisible(!visible);
  SetTabChain(visible);
}

void TMainForm::SetNextEnabled(bool enabled) {
  if (!enabled) ParkFocus(NextButton);
  NextButton->setEnabled(enabled);
}

void TMainForm::Focus(MainButton button) {
  switch (button) {
    case MainButton::NewButton:
      NewButton->setFocus();
      break;
    case MainButton::RetestButton:
      RetestButton->setFocus();
      break;
    case MainButton::NextButton:
      NextButton->setFocus();
      break;
  }
}

void TMainForm::SetConfigList(const std::vector<std::string>& partNumbers) {
  SelConfig->clear();
  for (const std::string& part : partNumbers) SelConfig->addItem(ToQt(part));
  SelConfig->setCurrentIndex(-1);
}

void TMainForm::SetConfigDetails(const std::string& imageName, const std::string& hwType,
                                 const std::string& usbSerial) {
  ImageName->setText(ToQt(imageName));
  ImageName->adjustSize();
  HWType->setText(ToQt(hwType));
  HWType->adjustSize();
  USBSerial->setText(ToQt(usbSerial));
  USBSerial->adjustSize();
}

int TMainForm::WindowHeight() const { return height() + kFrameAllowance; }

void TMainForm::SetWindowHeight(int windowHeight) {
  const int client = std::max(1, windowHeight - kFrameAllowance);
  setFixedHeight(client);
  // Out of sight, the serial number buttons are out of the tab chain too.
  const bool groupShown = GroupBox1->y() < client;
  if (!groupShown) {
    ParkFocus(ChangeButton);
    ParkFocus(ChangeAllButton);
  }
  GroupBox1->setVisible(groupShown);
}

void TMainForm::ShowCompact() {
  if (FullHeight == 0) {
    FullHeight = WindowHeight();
    CompactHeight = Image->y() + Image->height() + kCompactMargin;
  }
  SetWindowHeight(CompactHeight);
}

void TMainForm::ToggleAdvanced() {
  SetWindowHeight(WindowHeight() != FullHeight ? FullHeight : CompactHeight);
}

int TMainForm::ScreenWidth() const {
  const QScreen* s = screen();
  return s ? s->geometry().width() : 640;
}

void TMainForm::SetWindowPosition(int left, int top) { MoveFrameTo(this, QPoint(left, top)); }

void TMainForm::SetActionTimerEnabled(bool enabled) {
  resting_ = false;
  if (enabled) {
    ActionTimer->start();
  } else {
    ActionTimer->stop();
  }
}

MessageAnswer TMainForm::MessageBox(const std::string& text, const std::string& caption,
                                    MessageButtons buttons, bool serviceNotification) {
  if (messageBoxHook_) return messageBoxHook_(text, caption, buttons);
  // A system notice has no owner window and stays above the others.
  QMessageBox box(serviceNotification ? nullptr : this);
  if (serviceNotification) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.setWindowTitle(ToQt(caption));
  box.setText(ToQt(text));
  if (buttons != MessageButtons::Ok) {
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Return takes the default; Escape always answers No.
    box.setDefaultButton(buttons == MessageButtons::YesNo ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // A Yes not to be given by a stray key takes no focus either: a click
    // or its Alt shortcut. Set once the box shows, which sets its buttons'
    // focus anew.
    if (buttons == MessageButtons::YesNoDefaultNo) {
      QAbstractButton* yes = box.button(QMessageBox::Yes);
      QTimer::singleShot(0, yes, [yes] { yes->setFocusPolicy(Qt::NoFocus); });
    }
    const bool yes = box.exec() == QMessageBox::Yes;
    if (serviceNotification) TakeBackFocus();
    return yes ? MessageAnswer::Yes : MessageAnswer::No;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  if (serviceNotification) TakeBackFocus();
  return MessageAnswer::Ok;
}

void TMainForm::ShowFailedModal() {
  if (!failed_) return;
  failed_->ShowModal();
  TakeBackFocus();
}

// A notice or dialog that goes leaves the keyboard to whichever window the
// desktop picks; the operator's next key is meant for the station.
void TMainForm::TakeBackFocus() {
  if (!isVisible()) return;
  raise();
  activateWindow();
}

void TMainForm::ShowPassed() {
  if (passed_) passed_->ShowBelowMain();
}

void TMainForm::HidePassed() {
  if (!passed_ || !passed_->isVisible()) return;
  passed_->hide();
  TakeBackFocus();
}

// The serial number dialogs open just below the compact window, under the
// button that opened them.
TempSerialAnswer TMainForm::ShowTempSerial(const std::string& initialText) {
  if (!tempSerial_ || !station_) return {};
  QPoint at = frameGeometry().topLeft() + QPoint(ChangeButton->x(), CompactHeight);
  TempSerialAnswer answer = tempSerial_->Run(initialText, at);
  TakeBackFocus();
  return answer;
}

NewSequenceAnswer TMainForm::ShowNewSequence(const std::string& filePath,
                                             const std::string& initialText) {
  if (!newSequence_ || !station_) return {};
  QPoint at = frameGeometry().topLeft() + QPoint(ChangeAllButton->x(), CompactHeight);
  NewSequenceAnswer answer = newSequence_->Run(filePath, initialText, at);
  TakeBackFocus();
  return answer;
}
