// The simulated board's panel: each control writes what it says into the
// SimulatedBench, the displays follow the board, and the window keeps beside
// the station window.
#include "gui/board_sim_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gui/led_indicator.h"
#include "link/codes.h"
#include "sim/simulated_bench.h"
#include "station/report_failure.h"

namespace {

// A name that is missing, or belongs to a control of another class than T, ends the whole test
// program through qFatal, so callers use the pointer unchecked.
template <class T>
T* Control(BoardSimPanel& panel, const char* name) {
  T* control = panel.findChild<T*>(name);
  if (!control) qFatal("no control %s", name);
  return control;
}

void Click(BoardSimPanel& panel, const char* name) {
  QTest::mouseClick(Control<QAbstractButton>(panel, name), Qt::LeftButton);
}

// The fault lines of a failure report: what follows its code line.
std::vector<std::string> FaultLines(int32_t selfTest) {
  // A report without the code line gives an empty list, which the callers then see as a wrong
  // count.
  const std::string report = FailureReportText("", selfTest);
  const std::string codeLineEnd = " returned\r\n";
  std::vector<std::string> lines;
  size_t from = report.find(codeLineEnd);
  if (from == std::string::npos) return lines;
  from += codeLineEnd.size();
  // Each line ends at its "\r\n", and the search goes on two characters later. "A\r\nB\r\n" gives
  // A and B; a tail without a line end is dropped.
  for (size_t end; (end = report.find("\r\n", from)) != std::string::npos; from = end + 2) {
    lines.push_back(report.substr(from, end - from));
  }
  return lines;
}

// One timeout of a timer, through its own signal.
void Fire(QTimer* timer) { QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection); }

// The station's side of a frame: two idle bytes, the code, the value.
void SendToBoard(SimulatedBench& world, uint16_t code, uint32_t value) {
  // Code and value both go low byte first: the value 0x204 is sent as 04 02 00 00. The frame is 8
  // bytes in all.
  const uint8_t frame[] = {0xFF,
                           0xFF,
                           static_cast<uint8_t>(code),
                           static_cast<uint8_t>(code >> 8),
                           static_cast<uint8_t>(value),
                           static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value >> 16),
                           static_cast<uint8_t>(value >> 24)};
  world.Board.ReceiveFromHost(frame, sizeof frame);
}

}  // namespace

// Slots that need a panel build a fresh bench first and the panel on it second, so no state passes
// between tests and the panel is destroyed before the bench it works on.
class BoardSimPanelTest : public QObject {
  Q_OBJECT

 private slots:
  // The other tests find controls and timers by object name. A nameless widget can only be
  // reported by its class.
  void everyControlHasAName() {
    SimulatedBench world;
    BoardSimPanel panel(world);
    for (QWidget* w : panel.findChildren<QWidget*>()) {
      if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) ||
          qobject_cast<LedIndicator*>(w)) {
        QVERIFY2(!w->objectName().isEmpty(), w->metaObject()->className());
      }
    }
    for (QTimer* t : panel.findChildren<QTimer*>()) QVERIFY(!t->objectName().isEmpty());
  }

  void faultsWriteTheBoardAndComeOffAgain() {
    struct Case {
      const char* control;
      std::function<int(SimulatedBench&)> read;
      int checked, unchecked;
    };
    // The values expected after unticking come from a default board, so the table holds if those
    // defaults change.
    const BoardValues healthy;
    const Case cases[] = {
        {"NoReplyCheck", [](SimulatedBench& w) { return int(w.Board.Faults.Silent); }, 1, 0},
        {"NoHopperCheck", [](SimulatedBench& w) { return w.Board.Values.DispenserCount; }, 0,
         healthy.DispenserCount},
        {"NoMeterCheck", [](SimulatedBench& w) { return w.Board.Values.MeterStatus; }, 1,
         healthy.MeterStatus},
        {"LiteCheck", [](SimulatedBench& w) { return w.Board.Values.Checksum; }, -2,
         healthy.Checksum},
        {"TwelveVoltCheck", [](SimulatedBench& w) { return int(w.Unit.ChipType); },
         int(d2xx::FT_DEVICE_BM), int(d2xx::FT_DEVICE_232R)},
        {"Switch1Button", [](SimulatedBench& w) { return w.Board.Values.Switches; }, 1, 0},
        {"Switch2Button", [](SimulatedBench& w) { return w.Board.Values.Switches; }, 2, 0},
    };
    for (const Case& c : cases) {
      // A new bench for each case keeps faults apart: both switches share one field, and each case
      // expects its exact value, 1 or 2.
      SimulatedBench world;
      BoardSimPanel panel(world);
      QVERIFY2(!Control<QAbstractButton>(panel, c.control)->isChecked(), c.control);
      Click(panel, c.control);
      QVERIFY2(Control<QAbstractButton>(panel, c.control)->isChecked(), c.control);
      QVERIFY2(c.read(world) == c.checked, c.control);
      // The second click must put the healthy value back, not merely clear the field to zero.
      Click(panel, c.control);
      QVERIFY2(c.read(world) == c.unchecked, c.control);
    }
  }

  // The board is altered before the panel exists, so these checks show that the constructor reads
  // its state, with no Refresh call.
  void controlsStartFromTheBoardAsItIs() {
    SimulatedBench world;
    world.Board.Values.Checksum = -2;
    world.Board.Values.DispenserCount = 0;
    world.Board.Values.MeterStatus = 1;
    world.Board.Values.Switches = 2;
    // 0x204 is 0x200 + 0x004, so those two boxes start ticked and SelfTest002Check does not.
    world.Board.Values.SelfTest = 0x204;
    world.Board.Faults.Silent = true;
    world.Unit.ChipType = d2xx::FT_DEVICE_BM;
    BoardSimPanel panel(world);
    for (const char* on :
         {"LiteCheck", "NoHopperCheck", "NoMeterCheck", "Switch2Button", "NoReplyCheck",
          "TwelveVoltCheck", "SelfTest004Check", "SelfTest200Check"}) {
      QVERIFY2(Control<QAbstractButton>(panel, on)->isChecked(), on);
    }
    for (const char* off : {"Switch1Button", "LinkErrorCheck", "SelfTest002Check"}) {
      QVERIFY2(!Control<QAbstractButton>(panel, off)->isChecked(), off);
    }
    // The code is shown in hexadecimal without a prefix.
    QCOMPARE(Control<QLabel>(panel, "SelfTest")->text(), QString("failed, code 204"));
    QVERIFY(!Control<LedIndicator>(panel, "RedLed")->Flashing());
  }

  // Each switch sets or clears its own bit and leaves the rest: 4 with 1 and 2 added is 7,
  // releasing switch 1 leaves 6, releasing switch 2 leaves 4.
  void switchesAreIndependentBits() {
    SimulatedBench world;
    world.Board.Values.Switches = 4;  // a bit the panel does not own
    BoardSimPanel panel(world);
    Click(panel, "Switch1Button");
    Click(panel, "Switch2Button");
    QCOMPARE(world.Board.Values.Switches, 7);
    QCOMPARE(Control<QPushButton>(panel, "Switch1Button")->text(), QString("Switch 1 held"));
    Click(panel, "Switch1Button");
    QCOMPARE(world.Board.Values.Switches, 6);
    QCOMPARE(Control<QPushButton>(panel, "Switch1Button")->text(), QString("Switch 1"));
    Click(panel, "Switch2Button");
    QCOMPARE(world.Board.Values.Switches, 4);
  }

  // A pass is stored as 1, not 0. Ticked boxes replace it with the sum of their bits: 2 + 4 is 6,
  // and 0x200 more makes 0x206. Unticking the last one must bring the 1 back.
  void selfTestBitsMakeTheResult() {
    SimulatedBench world;
    BoardSimPanel panel(world);
    // One box is expected for each entry of kSelfTestBits, found by the three hex digits in its
    // name.
    QCOMPARE(
        panel.findChildren<QCheckBox*>(QRegularExpression("^SelfTest[0-9a-f]{3}Check$")).size(),
        qsizetype(kSelfTestBits.size()));
    QCOMPARE(Control<QLabel>(panel, "SelfTest")->text(), QString("passed"));
    Click(panel, "SelfTest002Check");
    Click(panel, "SelfTest004Check");
    QCOMPARE(world.Board.Values.SelfTest, 6);
    QCOMPARE(Control<QLabel>(panel, "SelfTest")->text(), QString("failed, code 6"));
    Click(panel, "SelfTest200Check");
    QCOMPARE(world.Board.Values.SelfTest, 0x206);
    for (const char* name : {"SelfTest002Check", "SelfTest004Check", "SelfTest200Check"}) {
      Click(panel, name);
    }
    QCOMPARE(world.Board.Values.SelfTest, 1);
    QCOMPARE(Control<QLabel>(panel, "SelfTest")->text(), QString("passed"));
  }

  // Each self-test box, ticked alone, fails the board with one fault line
  // of its own in the failure report, and the boxes together reach every
  // line the report knows.
  void everySelfTestBoxIsAFaultTheReportNames() {
    SimulatedBench world;
    BoardSimPanel panel(world);
    std::set<std::string> named;
    int32_t all = 0;
    for (QCheckBox* box :
         panel.findChildren<QCheckBox*>(QRegularExpression("^SelfTest[0-9a-f]{3}Check$"))) {
      box->click();
      const int32_t selfTest = world.Board.Values.SelfTest;
      const std::vector<std::string> lines = FaultLines(selfTest);
      QVERIFY2(lines.size() == 1, qPrintable(box->objectName()));
      // The insert fails when an earlier box already gave the same line, so two boxes cannot share
      // a fault text.
      QVERIFY2(named.insert(lines[0]).second, lines[0].c_str());
      all |= selfTest;
      // Unticking before the next box keeps a single fault on the board at each reading.
      box->click();
    }
    // All the bits together must give as many lines as the boxes gave one by one.
    QCOMPARE(FaultLines(all).size(), named.size());
    // -1 has every bit set, so a fault the report knows but no box offers would make this count
    // larger.
    QCOMPARE(named.size(), FaultLines(-1).size());
  }

  // Every link test fails while the box is ticked, not only the first.
  void linkErrorHitsEveryLinkTestWhileTicked() {
    SimulatedBench world;
    // Starting from a nonzero count shows that the fault is placed relative to the checks already
    // received, not at a fixed number.
    world.Board.LinkChecksReceived = 30000;  // the board has been tested before
    BoardSimPanel panel(world);
    Click(panel, "LinkErrorCheck");
    // This is a reference into the board, so the later comparisons see what the panel has changed
    // since.
    const BoardFaults& faults = world.Board.Faults;
    QCOMPARE(faults.Echo, EchoFault::Wrong);
    QCOMPARE(faults.EchoFaultAt, 30000 + BoardSimPanel::kLinkErrorAfterChecks);
    QVERIFY(BoardSimPanel::kLinkErrorAfterChecks < 20500);  // inside one link test

    // The board makes the error: the next link check is echoed wrongly.
    world.Board.LinkChecksReceived = faults.EchoFaultAt;
    world.Board.RecordFrames = false;
    SendToBoard(world, link_code::LinkCheck, 7);
    const std::deque<uint8_t>& echo = world.Unit.ToHost();
    // The echo has the same layout as the frame sent: bytes 4 to 7 hold the value, low byte first.
    QCOMPARE(echo.size(), size_t(8));
    // The top byte is made unsigned before the shift, because 0x80 or more shifted by 24 does not
    // fit a signed int.
    const uint32_t value = echo[4] | echo[5] << 8 | echo[6] << 16 | uint32_t(echo[7]) << 24;
    // A right echo carries the complement of the value sent, for 7 that is 0xFFFFFFF8; the faulty
    // one must differ.
    QVERIFY(value != ~7u);
    // Once the fault point has been reached, a refresh moves it ahead of the current count again,
    // which keeps the error coming for later link tests.
    panel.Refresh();
    QCOMPARE(faults.EchoFaultAt,
             world.Board.LinkChecksReceived + BoardSimPanel::kLinkErrorAfterChecks);

    // Unticking disarms both parts: no echo fault, and -1 as the place where it would occur.
    Click(panel, "LinkErrorCheck");
    QCOMPARE(faults.Echo, EchoFault::None);
    QCOMPARE(faults.EchoFaultAt, -1);
  }

  // -1 stands for an unnumbered board and shows as "none"; a number is padded to six digits, so
  // 124 reads 000124.
  void serialNumberFollowsTheBoardAndCanBeBlanked() {
    SimulatedBench world;
    BoardSimPanel panel(world);
    auto* serial = Control<QLabel>(panel, "SerialNumber");
    QCOMPARE(serial->text(), QString("none"));
    SendToBoard(world, link_code::SetSerial, 124);  // the station numbers the board
    // A change made by the station side shows only after a refresh, called by hand here because no
    // event loop runs. The panel's own button below updates the label at once.
    panel.Refresh();
    QCOMPARE(serial->text(), QString("000124"));
    Click(panel, "BlankSerialButton");
    QCOMPARE(world.Board.Values.SerialNumber, -1);
    QCOMPARE(serial->text(), QString("none"));
  }

  // Red flashes from the start and green joins it after the self-test enquiry. Both must be lit
  // and dark in the same phase.
  void ledsFollowTheBoardAndBlink() {
    SimulatedBench world;
    BoardSimPanel panel(world);
    auto* red = Control<LedIndicator>(panel, "RedLed");
    auto* green = Control<LedIndicator>(panel, "GreenLed");
    QVERIFY(red->Flashing());
    QVERIFY(red->Lit());
    QVERIFY(!green->Flashing());
    QVERIFY(!green->Lit());

    SendToBoard(world, link_code::Enquiry, link_code::SelfTestPassed);
    panel.Refresh();
    QVERIFY(green->Flashing());
    QVERIFY(green->Lit());
    // The timer is fired by hand rather than waited for, so each Fire turns the phase exactly
    // once.
    auto* blink = Control<QTimer>(panel, "BlinkTimer");
    QVERIFY(blink->isActive());
    Fire(blink);
    QVERIFY(!red->Lit());
    QVERIFY(!green->Lit());
    Fire(blink);
    QVERIFY(red->Lit());
    QVERIFY(green->Lit());

    Click(panel, "NoReplyCheck");  // the firmware does not run
    QVERIFY(!red->Flashing());
    QVERIFY(!green->Flashing());
    Click(panel, "NoReplyCheck");
    // Starting the peripherals puts green out again while red goes on, and the refresh timer's own
    // signal brings that to the display.
    SendToBoard(world, link_code::Enquiry, link_code::StartPeripherals);  // the next board run
    Fire(Control<QTimer>(panel, "RefreshTimer"));
    QVERIFY(red->Flashing());
    QVERIFY(!green->Flashing());
  }

  void placeBesideTheStation() {
    const QRect screen(0, 0, 1600, 900);
    const QSize panel(250, 400);
    struct Case {
      QRect station;
      QPoint expected;
    };
    // Places are tried in the order right, left, below, above, with a gap of 8. In the second case
    // the right side would end at 700 + 792 + 8 + 250 = 1750, past 1600, so the panel goes left to
    // 442. In the last, the foot covers 250 x 100 of the window, while the right edge of the
    // screen would cover 150 x 400.
    const Case cases[] = {
        {QRect(480, 0, 792, 340), QPoint(480 + 792 + 8, 0)},         // room on the right
        {QRect(700, 0, 792, 340), QPoint(700 - 8 - 250, 0)},         // only on the left
        {QRect(100, 0, 1400, 300), QPoint(100, 300 - 4 + 159 + 8)},  // below the Passed notice
        // Low on the screen: beside it still, raised to the screen's foot,
        // never over its variant list and Advanced.
        {QRect(480, 560, 792, 340), QPoint(480 + 792 + 8, 900 - 400)},
        {QRect(700, 560, 792, 340), QPoint(700 - 8 - 250, 900 - 400)},
        {QRect(100, 500, 1400, 300), QPoint(100, 500 - 8 - 400)},  // above it
        // Nowhere free: on the screen, covering the least of the window
        // (its foot, below the run buttons, rather than its right side).
        {QRect(100, 0, 1400, 600), QPoint(100, 900 - 400)},
    };
    for (const Case& c : cases) {
      const QPoint at = BesidePlace(c.station, panel, screen);
      QCOMPARE(at, c.expected);
      QVERIFY(screen.contains(QRect(at, panel)));
    }
    // Only the first six cases have a free place; the seventh overlaps by design and is left out.
    for (int i = 0; i < 6; ++i) {
      QVERIFY(
          !QRect(BesidePlace(cases[i].station, panel, screen), panel).intersects(cases[i].station));
    }
  }

  void showsBesideTheStationWindowAndFollowsIt() {
    SimulatedBench world;
    QWidget station;
    station.resize(200, 150);
    station.move(20, 10);
    station.show();
    BoardSimPanel panel(world);
    panel.ShowBeside(&station);
    QVERIFY(panel.isVisible());
    QVERIFY(!panel.frameGeometry().intersects(station.frameGeometry()));
    // right() is the last column inside the frame, so 1 is added to step past it before the gap of
    // 8: a frame from 20 that is 200 wide has right() 219 and puts the panel at 228.
    QCOMPARE(panel.frameGeometry().left(), station.frameGeometry().right() + 1 + 8);
    QCOMPARE(panel.frameGeometry().top(), station.frameGeometry().top());
    station.move(60, 40);
    // The panel may follow the move only after events are handled, so the first comparison polls;
    // the top is compared once the left has settled.
    QTRY_COMPARE(panel.frameGeometry().left(), station.frameGeometry().right() + 1 + 8);
    QCOMPARE(panel.frameGeometry().top(), station.frameGeometry().top());
    // The panel must not keep the application running once the station window has closed.
    QVERIFY(!panel.testAttribute(Qt::WA_QuitOnClose));
  }
};

// Widgets need the QApplication this macro creates. The moc output is included after it because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(BoardSimPanelTest)
#include "board_sim_panel_test.moc"
