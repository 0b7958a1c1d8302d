/*
 * Shows the state of a SimulatedBench in a small window beside the station window and lets the
 * mouse change it. The constructor builds the controls from the world's present state and connects
 * them only afterwards, so setting the first ticks writes nothing back. From then on a click
 * writes straight into the board's values or faults, and Refresh(), run by a timer and by some of
 * the handlers, copies the board's state to the labels and LEDs. Placing is separate: an event
 * filter on the station window leads to BesidePlace(). The panel keeps a reference to the bench,
 * which must outlive it.
 */
#include "gui/board_sim_panel.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "gui/led_indicator.h"
#include "gui/passed_form.h"
#include "gui/qt_text.h"
#include "gui/screen_fit.h"
#include "gui/widget_place.h"
#include "link/board_status.h"
#include "serial/serial_text.h"
#include "sim/simulated_bench.h"

namespace {

constexpr int kGap = 8;
constexpr int kPassedOverlap = 4;  // the Passed notice overlaps the station window's edge
// Bits of the board's Switches value, so both switches can be held at once, as 3.
constexpr int32_t kSwitch1 = 1;
constexpr int32_t kSwitch2 = 2;

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text, bool checked) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(name);
  box->setChecked(checked);
  return box;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

// The timer comes back stopped; the constructor starts it once everything its handler touches
// exists.
QTimer* MakeTimer(QObject* parent, const char* name, int intervalMs) {
  auto* timer = new QTimer(parent);
  timer->setObjectName(name);
  timer->setInterval(intervalMs);
  return timer;
}

bool Fits(const QRect& place, const QRect& screen) { return screen.contains(place); }

// The place moved the least way that puts it on the screen (its top-left
// corner kept on it when it is larger).
QRect OnScreen(QRect place, const QRect& screen) {
  // The outer max wins when the place is wider than the screen, which keeps the left edge in view.
  // On a screen from 0 to 1279, a place 300 wide at 1100 moves to min(1100, 1280 - 300) = 980.
  place.moveLeft(
      std::max(screen.left(), std::min(place.left(), screen.right() + 1 - place.width())));
  place.moveTop(
      std::max(screen.top(), std::min(place.top(), screen.bottom() + 1 - place.height())));
  return place;
}

// Pixels of the station window hidden by a place, 0 when the two do not meet. The width is widened
// first so that the product is worked out in 64 bits.
int64_t CoveredArea(const QRect& place, const QRect& station) {
  const QRect covered = place.intersected(station);
  return covered.isEmpty() ? 0 : int64_t{covered.width()} * covered.height();
}

}  // namespace

QPoint BesidePlace(const QRect& station, const QSize& panel, const QRect& screen) {
  // Beside the station window a place may rise or fall to stay on the
  // screen without covering it; below and above, it may not.
  const int top =
      std::max(screen.top(), std::min(station.top(), screen.bottom() + 1 - panel.height()));
  // The Passed notice starts kPassedOverlap pixels above the station window's foot, so its height
  // and the gap are counted from there and the panel leaves it uncovered.
  const int belowPassed = station.bottom() + 1 - kPassedOverlap + TPassedForm::kClientHeight + kGap;
  // In order of preference. QRect's right() and bottom() are the last pixel inside, hence the + 1:
  // a station window at 0 and 800 wide has right() 799, and the panel starts at 799 + 1 + 8 = 808.
  const QRect places[] = {
      QRect(QPoint(station.right() + 1 + kGap, top), panel),
      QRect(QPoint(station.left() - kGap - panel.width(), top), panel),
      QRect(QPoint(station.left(), belowPassed), panel),
      QRect(QPoint(station.left(), station.top() - kGap - panel.height()), panel),
  };
  // The first place lying wholly on the screen wins, even if a later one would fit as well.
  for (const QRect& place : places) {
    if (Fits(place, screen)) return place.topLeft();
  }
  // Nothing fits, so each place is pushed onto the screen and the one hiding least of the station
  // window is taken. The comparison is strict: on a tie the earlier, preferred place stays.
  QRect best = OnScreen(places[0], screen);
  for (const QRect& place : places) {
    const QRect shown = OnScreen(place, screen);
    if (CoveredArea(shown, station) < CoveredArea(best, station)) best = shown;
  }
  return best.topLeft();
}

BoardSimPanel::BoardSimPanel(SimulatedBench& world) : QWidget(nullptr, Qt::Window), world_(world) {
  setObjectName("BoardSimPanel");
  setWindowTitle("Simulated board");
  setFont(PixelFont("MS Sans Serif", 11));
  // Closing the station window ends the program, whatever this one does.
  setAttribute(Qt::WA_QuitOnClose, false);
  // The operator's keys belong to the station: the panel opens without
  // taking the focus and never takes it, so a Space meant for the station
  // cannot blank the board or hold a switch. Its controls work by mouse.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  KeepOnScreen(this);
  BuildControls();
  ConnectControls();
  // Fills the labels and LEDs before the window is first shown. It reads LinkErrorCheck, so it
  // must follow BuildControls().
  Refresh();
  RefreshTimer->start();
  BlinkTimer->start();
}

BoardSimPanel::~BoardSimPanel() = default;

void BoardSimPanel::BuildControls() {
  auto* column = new QVBoxLayout(this);
  column->addWidget(BuildBoardGroup());
  column->addWidget(BuildSwitchGroup());
  column->addWidget(BuildFaultGroup());
  // The window takes the layout's size hint and cannot be resized by hand; PlaceBesideStation()
  // counts on that hint before the panel is shown.
  column->setSizeConstraint(QLayout::SetFixedSize);

  RefreshTimer = MakeTimer(this, "RefreshTimer", kRefreshMs);
  BlinkTimer = MakeTimer(this, "BlinkTimer", kBlinkMs);
}

QGroupBox* BoardSimPanel::BuildBoardGroup() {
  auto* boardGroup = new QGroupBox("Board", this);
  boardGroup->setObjectName("BoardGroup");
  auto* boardGrid = new QGridLayout(boardGroup);
  boardGrid->addWidget(MakeLabel(boardGroup, "SerialNumberLabel", "Serial number:"), 0, 0);
  SerialNumber = MakeLabel(boardGroup, "SerialNumber", "");
  boardGrid->addWidget(SerialNumber, 0, 1);
  boardGrid->addWidget(MakeLabel(boardGroup, "SelfTestLabel", "Self test:"), 1, 0);
  SelfTest = MakeLabel(boardGroup, "SelfTest", "");
  boardGrid->addWidget(SelfTest, 1, 1);
  auto* leds = new QHBoxLayout;
  RedLed = new LedIndicator(QColor(230, 0, 0), boardGroup);
  RedLed->setObjectName("RedLed");
  RedLed->setToolTip("Flashes while the board's firmware runs");
  leds->addWidget(RedLed);
  leds->addWidget(MakeLabel(boardGroup, "RedLedLabel", "Red LED"));
  leds->addSpacing(12);
  GreenLed = new LedIndicator(QColor(0, 200, 0), boardGroup);
  GreenLed->setObjectName("GreenLed");
  GreenLed->setToolTip("Flashes once the station has passed the board");
  leds->addWidget(GreenLed);
  leds->addWidget(MakeLabel(boardGroup, "GreenLedLabel", "Green LED"));
  leds->addStretch();
  boardGrid->addLayout(leds, 2, 0, 1, 2);
  BlankSerialButton = new QPushButton("Blank the serial number", boardGroup);
  BlankSerialButton->setObjectName("BlankSerialButton");
  BlankSerialButton->setAutoDefault(false);
  BlankSerialButton->setToolTip("The board forgets its serial number, as a new board");
  boardGrid->addWidget(BlankSerialButton, 3, 0, 1, 2);
  return boardGroup;
}

QGroupBox* BoardSimPanel::BuildSwitchGroup() {
  const int32_t switches = world_.Board.Values.Switches;
  auto* switchGroup = new QGroupBox("Switches", this);
  switchGroup->setObjectName("SwitchGroup");
  auto* switchRow = new QHBoxLayout(switchGroup);
  Switch1Button = new QPushButton("Switch 1", switchGroup);
  Switch1Button->setObjectName("Switch1Button");
  Switch2Button = new QPushButton("Switch 2", switchGroup);
  Switch2Button->setObjectName("Switch2Button");
  for (QPushButton* button : {Switch1Button, Switch2Button}) {
    button->setCheckable(true);
    // Measured from the longer of a button's two texts, with 24 pixels to spare, so pressing a
    // switch does not widen the button and with it the whole fixed-size panel.
    button->setMinimumWidth(QFontMetrics(button->font()).horizontalAdvance("Switch 1 held") + 24);
    button->setAutoDefault(false);
    button->setToolTip("Click to press the switch, click again to release it");
    switchRow->addWidget(button);
  }
  // The checked state must be set before ShowSwitch(), which takes its text from it.
  Switch1Button->setChecked((switches & kSwitch1) != 0);
  Switch2Button->setChecked((switches & kSwitch2) != 0);
  ShowSwitch(Switch1Button, 1);
  ShowSwitch(Switch2Button, 2);
  return switchGroup;
}

// Each tick is worked out from the board's values, faults or chip type, so a fault already set on
// the bench when the panel opens shows as ticked. A link error counts only when it is also armed,
// that is when EchoFaultAt is not negative.
QGroupBox* BoardSimPanel::BuildFaultGroup() {
  const BoardValues& values = world_.Board.Values;
  const BoardFaults& faults = world_.Board.Faults;
  auto* faultGroup = new QGroupBox("Faults", this);
  faultGroup->setObjectName("FaultGroup");
  auto* faultGrid = new QGridLayout(faultGroup);
  NoReplyCheck = MakeCheck(faultGroup, "NoReplyCheck", "No reply", faults.Silent);
  LinkErrorCheck = MakeCheck(faultGroup, "LinkErrorCheck", "Link error",
                             faults.Echo == EchoFault::Wrong && faults.EchoFaultAt >= 0);
  NoHopperCheck = MakeCheck(faultGroup, "NoHopperCheck", "No hopper", values.DispenserCount == 0);
  NoMeterCheck =
      MakeCheck(faultGroup, "NoMeterCheck", "No meter", values.MeterStatus == kNoMeterYet);
  LiteCheck = MakeCheck(faultGroup, "LiteCheck", "Lite unit", values.Checksum == kLiteChecksum);
  TwelveVoltCheck = MakeCheck(faultGroup, "TwelveVoltCheck", "12 V board",
                              world_.Unit.ChipType == d2xx::FT_DEVICE_BM);
  NoReplyCheck->setToolTip("The board receives everything and answers nothing");
  LinkErrorCheck->setToolTip("One link check of every link test comes back wrong");
  NoHopperCheck->setToolTip("The board finds no dispenser on its ccTalk bus");
  NoMeterCheck->setToolTip("The board never reports its serial meter");
  LiteCheck->setToolTip("The board reports itself a Lite unit");
  TwelveVoltCheck->setToolTip("The board's USB chip is the older one of the 12 V boards");
  int row = 0;
  // Two boxes to a row: the box with index 3 goes to row 3 / 2 = 1, column 3 % 2 = 1.
  for (QCheckBox* box :
       {NoReplyCheck, LinkErrorCheck, NoHopperCheck, NoMeterCheck, LiteCheck, TwelveVoltCheck}) {
    faultGrid->addWidget(box, row / 2, row % 2);
    ++row;
  }
  // From a count of boxes to the first free grid row, rounded up so that a half-filled row is not
  // reused: six boxes give (6 + 1) / 2 = 3. The heading takes row 3 and the self-test boxes start
  // at row 4.
  row = (row + 1) / 2;
  faultGrid->addWidget(MakeLabel(faultGroup, "SelfTestFailuresLabel", "Self-test failures:"), row++,
                       0, 1, 2);
  AddSelfTestChecks(faultGroup, faultGrid, row);
  return faultGroup;
}

void BoardSimPanel::AddSelfTestChecks(QGroupBox* group, QGridLayout* grid, int row) {
  const int32_t selfTest = world_.Board.Values.SelfTest;
  // The passed code is compared as a whole first, so whatever bits it has in common with the masks
  // tick no box.
  const bool selfTestFailed = selfTest != kSelfTestPassed;
  for (size_t i = 0; i < kSelfTestBits.size(); ++i) {
    const SelfTestBit& bit = kSelfTestBits[i];
    // Three hexadecimal digits padded with zeros: a mask of 0x10 gives "010" and the object name
    // SelfTest010Check.
    const QString mask = QString("%1").arg(bit.Mask, 3, 16, QChar('0'));
    // A lone "&" in a button's text would mark a shortcut key.
    auto* box = new QCheckBox(QString(bit.ShortName).replace("&", "&&"), group);
    box->setObjectName("SelfTest" + mask + "Check");
    box->setToolTip("Self-test bit 0x" + mask);
    box->setChecked(selfTestFailed && (selfTest & bit.Mask) != 0);
    // Box i stands for kSelfTestBits[i]; ApplySelfTest() relies on the two arrays keeping the same
    // order.
    SelfTestChecks[i] = box;
    grid->addWidget(box, row + static_cast<int>(i) / 2, static_cast<int>(i) % 2);
  }
}

// Must run once, after BuildControls(), since it uses the pointers set there. The handlers write
// to the bench directly. Unticking the hopper, meter or Lite box puts back the default of a fresh
// BoardValues, not the value held before the tick.
void BoardSimPanel::ConnectControls() {
  BoardSimulator& board = world_.Board;
  connect(Switch1Button, &QPushButton::toggled, this,
          [this](bool pressed) { ApplySwitch(kSwitch1, pressed); });
  connect(Switch2Button, &QPushButton::toggled, this,
          [this](bool pressed) { ApplySwitch(kSwitch2, pressed); });
  connect(NoReplyCheck, &QCheckBox::toggled, this, [this, &board](bool on) {
    board.Faults.Silent = on;
    Refresh();
  });
  connect(LinkErrorCheck, &QCheckBox::toggled, this, [this](bool on) { ApplyLinkError(on); });
  connect(NoHopperCheck, &QCheckBox::toggled, this, [&board](bool on) {
    board.Values.DispenserCount = on ? 0 : BoardValues{}.DispenserCount;
  });
  connect(NoMeterCheck, &QCheckBox::toggled, this, [&board](bool on) {
    board.Values.MeterStatus = on ? kNoMeterYet : BoardValues{}.MeterStatus;
  });
  connect(LiteCheck, &QCheckBox::toggled, this, [&board](bool on) {
    board.Values.Checksum = on ? kLiteChecksum : BoardValues{}.Checksum;
  });
  connect(TwelveVoltCheck, &QCheckBox::toggled, this, [this](bool on) {
    world_.Unit.ChipType = on ? d2xx::FT_DEVICE_BM : d2xx::FT_DEVICE_232R;
  });
  for (QCheckBox* box : SelfTestChecks) {
    connect(box, &QCheckBox::toggled, this, [this] { ApplySelfTest(); });
  }
  connect(BlankSerialButton, &QPushButton::clicked, this, [this, &board] {
    board.Values.SerialNumber = kNoSerialInCard;
    Refresh();
  });
  connect(RefreshTimer, &QTimer::timeout, this, [this] { Refresh(); });
  // One phase drives both LEDs, so they blink in step when both flash. It goes to a dark LED too,
  // which merely remembers it.
  connect(BlinkTimer, &QTimer::timeout, this, [this] {
    blinkOn_ = !blinkOn_;
    RedLed->SetPhase(blinkOn_);
    GreenLed->SetPhase(blinkOn_);
  });
}

// Changes one bit and leaves the other switch alone: with both held (3), releasing switch 1 gives
// 3 & ~1 = 2. Any bit other than kSwitch1 is taken to be switch 2.
void BoardSimPanel::ApplySwitch(int32_t bit, bool pressed) {
  int32_t& switches = world_.Board.Values.Switches;
  switches = pressed ? (switches | bit) : (switches & ~bit);
  ShowSwitch(bit == kSwitch1 ? Switch1Button : Switch2Button, bit == kSwitch1 ? 1 : 2);
}

// A held switch says so; the button's own look for "checked" is faint.
void BoardSimPanel::ShowSwitch(QPushButton* button, int number) {
  button->setText(QString(button->isChecked() ? "Switch %1 held" : "Switch %1").arg(number));
}

// No failure bit ticked: the self test passes.
void BoardSimPanel::ApplySelfTest() {
  // The code is put together afresh from all the boxes, so a bit that has no box does not survive
  // a click.
  int32_t bits = 0;
  for (size_t i = 0; i < kSelfTestBits.size(); ++i) {
    if (SelfTestChecks[i]->isChecked()) bits |= kSelfTestBits[i].Mask;
  }
  world_.Board.Values.SelfTest = bits != 0 ? bits : kSelfTestPassed;
  Refresh();
}

// Arms the wrong echo ahead of the count of checks so far: after 5000 checks it is set for 5000 +
// 10000 = 15000. Switching off stores -1, which BuildFaultGroup() reads as not armed.
void BoardSimPanel::ApplyLinkError(bool on) {
  BoardFaults& faults = world_.Board.Faults;
  if (on) {
    faults.Echo = EchoFault::Wrong;
    faults.EchoFaultAt = world_.Board.LinkChecksReceived + kLinkErrorAfterChecks;
  } else {
    faults.Echo = EchoFault::None;
    faults.EchoFaultAt = -1;
  }
}

void BoardSimPanel::Refresh() {
  const BoardSimulator& board = world_.Board;
  const int32_t serial = board.Values.SerialNumber;
  // The value for "no serial number" is tested first, so it is never formatted as a number.
  SerialNumber->setText(serial == kNoSerialInCard ? QString("none") : ToQt(FormatSerial(serial)));
  const int32_t selfTest = board.Values.SelfTest;
  // The failure code is shown as unsigned hexadecimal: a value of 18 reads "failed, code 12".
  SelfTest->setText(selfTest == kSelfTestPassed
                        ? QString("passed")
                        : QString("failed, code %1").arg(static_cast<uint32_t>(selfTest), 0, 16));
  RedLed->SetFlashing(board.RedLedFlashing());
  GreenLed->SetFlashing(board.GreenLedFlashing());
  // Every link test of a board with a link error fails, not just the next.
  if (LinkErrorCheck->isChecked() && board.LinkChecksReceived > board.Faults.EchoFaultAt) {
    // Reached only while the box is ticked; otherwise the count would always exceed the idle -1
    // and arm the fault by itself. With the fault at 15000, a count of 15001 moves it on to 25001.
    ApplyLinkError(true);
  }
}

void BoardSimPanel::ShowBeside(QWidget* station) {
  // The filter is taken off the previous window first, so moving that one no longer moves the
  // panel. A null station is allowed: the panel is then shown without being placed.
  if (station_) station_->removeEventFilter(this);
  station_ = station;
  if (station_) station_->installEventFilter(this);
  // Placed before it is shown, so that it does not appear elsewhere and jump.
  PlaceBesideStation();
  show();
}

// Only listens: the event is passed on to the base class, so the station window still handles its
// own moves and resizes.
bool BoardSimPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == station_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    PlaceBesideStation();
  }
  return QWidget::eventFilter(watched, event);
}

// Before the window manager has framed the panel, its frame is taken to be
// as thick as the station window's.
void BoardSimPanel::PlaceBesideStation() {
  if (!station_) return;
  const QRect stationFrame = station_->frameGeometry();
  QSize frame = frameGeometry().size();
  if (!isVisible()) {
    // The frame's thickness is the outer size less the inner one: a station window of 816 x 639
    // outside and 800 x 600 inside adds 16 x 39 to the panel's size hint.
    frame = sizeHint() + (stationFrame.size() - station_->size());
  }
  const QScreen* screen = station_->screen();
  // The available geometry leaves out taskbars and the like. The fixed size serves only when the
  // station window has no screen.
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
  MoveFrameTo(this, BesidePlace(stationFrame, frame, area));
}
