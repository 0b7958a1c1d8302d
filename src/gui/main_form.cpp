#include "gui/main_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "gui/new_sequence_form.h"
#include "gui/passed_form.h"
#include "gui/qt_text.h"
#include "gui/reject_form.h"
#include "gui/station_picture.h"
#include "gui/temp_serial_form.h"
#include "gui/widget_place.h"
#include "link/usb_surla.h"
#include "serial/serial_overrides.h"
#include "sequence/engine.h"
#include "station/product_config_loader.h"
#include "station/report_failure.h"
#include "sequence/startup.h"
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

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int left,
                        int top, int width, int height) {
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
  setFont(PixelFont("MS Sans Serif", 11));
  setFixedSize(kClientWidth, kClientHeight);
  BuildControls();
  ConnectHandlers();
  // Both timers run from the start; they act once the station is attached.
  ActionTimer->start();
  USBLink->start();
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildControls() {
  Progress = new QPlainTextEdit("Progress", this);
  Progress->setObjectName("Progress");
  Progress->setReadOnly(true);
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
  RetestButton = MakeButton(this, "RetestButton", "&Test", 97, 236, 81, 33);
  RetestButton->setToolTip("Test a board that's already programmed");
  FailButton = MakeButton(this, "FailButton", "&Failed", 234, 236, 81, 33);
  EngineerButton = MakeButton(this, "EngineerButton", "&Advanced", 688, 240, 81, 33);

  GroupBox1 = new QGroupBox("Serial Numbers", this);
  GroupBox1->setObjectName("GroupBox1");
  Place(GroupBox1, 12, 284, 761, 65);
  ChangeButton = MakeButton(GroupBox1, "ChangeButton", "Change Once", 25, 23, 120, 30);
  ChangeAllButton = MakeButton(GroupBox1, "ChangeAllButton", "Change All", 165, 23, 120, 30);
  auto* lastUsedLabel = new QLabel("Number Last Used:", GroupBox1);
  lastUsedLabel->setAlignment(Qt::AlignCenter);
  Place(lastUsedLabel, 524, 25, 137, 20);
  LastSerNo = MakePanel(GroupBox1, "LastSerNo", 667, 21);
  LastSerNo->setToolTip("The last Serial number programmed by this PC");

  ActionTimer = MakeTimer(this, "ActionTimer", 100);
  USBLink = MakeTimer(this, "USBLink", 10);
}

void TMainForm::Run(void (*handler)(Station&)) {
  if (station_) handler(*station_);
}

void TMainForm::ConnectHandlers() {
  connect(NextButton, &QPushButton::clicked, this, [this] { Run(NextButtonClick); });
  connect(NewButton, &QPushButton::clicked, this, [this] { Run(NewButtonClick); });
  connect(RetestButton, &QPushButton::clicked, this, [this] { Run(RetestButtonClick); });
  connect(FailButton, &QPushButton::clicked, this, [this] { Run(FailButtonClick); });
  connect(EngineerButton, &QPushButton::clicked, this, [this] { Run(EngineerButtonClick); });
  connect(ChangeButton, &QPushButton::clicked, this, [this] { Run(ChangeButtonClick); });
  connect(ChangeAllButton, &QPushButton::clicked, this, [this] { Run(ChangeAllButtonClick); });
  connect(SelConfig, &QComboBox::activated, this, [this](int index) {
    if (station_) SelConfigSelect(*station_, index);
  });
  connect(ActionTimer, &QTimer::timeout, this, [this] { Run(ActionTimerTimer); });
  connect(USBLink, &QTimer::timeout, this, [this] {
    if (station_ && station_->LinkActive) station_->BoardLink->Poll();
  });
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

void TMainForm::SetRunButtonsVisible(bool visible) {
  NewButton->setVisible(visible);
  RetestButton->setVisible(visible);
}

void TMainForm::SetNextEnabled(bool enabled) { NextButton->setEnabled(enabled); }

void TMainForm::Focus(MainButton button) {
  switch (button) {
    case MainButton::NewButton: NewButton->setFocus(); break;
    case MainButton::RetestButton: RetestButton->setFocus(); break;
    case MainButton::NextButton: NextButton->setFocus(); break;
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
  setFixedHeight(std::max(1, windowHeight - kFrameAllowance));
}

int TMainForm::ImageBottom() const { return Image->y() + Image->height(); }

int TMainForm::ScreenWidth() const {
  const QScreen* s = screen();
  return s ? s->geometry().width() : 640;
}

void TMainForm::SetWindowPosition(int left, int top) { move(left, top); }

void TMainForm::SetActionTimerEnabled(bool enabled) {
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
  if (buttons == MessageButtons::YesNo) {
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return MessageAnswer::Ok;
}

void TMainForm::ShowFailedModal() {
  if (failed_) failed_->ShowModal();
}

void TMainForm::ShowPassed() {
  if (passed_) passed_->ShowBelowMain();
}

void TMainForm::HidePassed() {
  if (passed_) passed_->hide();
}

// The serial number dialogs open just below the compact window, under the
// button that opened them.
TempSerialAnswer TMainForm::ShowTempSerial(const std::string& initialText) {
  if (!tempSerial_ || !station_) return {};
  QPoint at = frameGeometry().topLeft() + QPoint(ChangeButton->x(), station_->CompactHeight);
  return tempSerial_->Run(initialText, at);
}

NewSequenceAnswer TMainForm::ShowNewSequence(const std::string& filePath,
                                             const std::string& initialText) {
  if (!newSequence_ || !station_) return {};
  QPoint at = frameGeometry().topLeft() + QPoint(ChangeAllButton->x(), station_->CompactHeight);
  return newSequence_->Run(filePath, initialText, at);
}
