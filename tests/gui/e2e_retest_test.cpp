// Whole boards through the real windows on the program's simulated bench.
#include <QCheckBox>
#include <QRegularExpression>

#include "gui/led_indicator.h"
#include "gui/passed_form.h"
#include "gui/temp_serial_form.h"
#include "link/codes.h"
#ifdef _WIN32
#include "platform/windows/windows_registry.h"
#else
#include "platform/linux/file_registry.h"
#endif
#include "serial/serial_text.h"
#include "window_bench.h"

namespace {

// The demo's Serial.csv ends with board 4.
constexpr int32_t kNextSerial = 5;

// Enquiries 110 (switches) the board has received.
int SwitchEnquiries(WindowBench& b) {
  // A running total, so a caller that wants to know what happened after some step takes the count
  // first and compares later.
  int n = 0;
  for (const BoardSimulator::Frame& f : b.World().Board.Received) {
    n += f.code == link_code::Enquiry && f.value == link_code::Switches ? 1 : 0;
  }
  return n;
}

QString FinishedLine(int32_t codeVersion) {
  const auto v = static_cast<uint32_t>(codeVersion);
  return QString("Kelpa board finished. S/W version %1.%2.%3.%4.")
      .arg((v >> 24) & 0xFF)
      .arg((v >> 16) & 0xFF)
      .arg((v >> 8) & 0xFF)
      .arg(v & 0xFF);
}

// The record the station appended for a numbered board: "%06d,dd/mm/yy,part\r\n".
void ExpectAppendedRecord(const std::string& before, const std::string& after, int32_t number,
                          const QString& partNumber) {
  // The file must have grown before substr may start at the old size. A failed check here returns
  // from this helper only; the caller goes on with its own checks.
  QVERIFY(after.size() > before.size());
  // The old content must still be there byte for byte: a record is appended and earlier ones stay
  // as they were.
  QCOMPARE(QString::fromStdString(after.substr(0, before.size())), QString::fromStdString(before));
  const QString added = QString::fromStdString(after.substr(before.size()));
  // The date is matched by shape only, since it depends on the day of the run, and the bare dots
  // accept any separator. The part number is escaped so that its characters count literally.
  const QRegularExpression record(QString("^%1,\\d\\d.\\d\\d.\\d\\d,%2\\r\\n$")
                                      .arg(QString::fromStdString(FormatSerial(number)))
                                      .arg(QRegularExpression::escape(partNumber)));
  QVERIFY2(record.match(added).hasMatch(), qPrintable(added));
}

}  // namespace

// Every test builds its own WindowBench, so the serial file and the registry start afresh and a
// board that passes gets kNextSerial whatever ran before.
class E2eRetestTest : public QObject {
  Q_OBJECT

 private:
  // The board has passed: the verdict, the number in the file, the
  // registry, both panels, and the green LED; then Next starts again.
  static void CheckPassedAndNext(WindowBench& b, const std::string& serialBefore,
                                 const QString& partNumber) {
    TPassedForm* passed = b.windows->PassedForm();
    QVERIFY(b.StepUntil([passed] { return passed->isVisible(); }));
    const QString finished = FinishedLine(b.World().Board.Values.CodeVersion);
    // The result is not checked here because the comparison below repeats the condition: on a
    // timeout it prints the text that was really shown instead of a bare false.
    b.StepUntil([&b, &finished] { return b.Comment() == finished; });
    QCOMPARE(b.Comment(), finished);
    QVERIFY(b.Progress().startsWith("*** Check the green LED is now flashing. ***"));

    const QString number = QString::fromStdString(FormatSerial(kNextSerial));
    ExpectAppendedRecord(serialBefore, b.SerialFile(), kNextSerial, partNumber);
#ifdef _WIN32
    // Read back through a registry object of the test's own, so the number must have reached the
    // store and not just the station's memory.
    WindowsRegistry registry;
#else
    FileRegistry registry(b.dir.File("config/dornick-station/registry.ini"));
#endif
    std::string stored;
    QCOMPARE(registry.ReadUserString(kStationKey, kSerialNumberValue, &stored), RegistryRead::Ok);
    QCOMPARE(QString::fromStdString(stored), number);

    auto* serNo = b.Find<QLabel>("SerNo");
    QCOMPARE(serNo->text(), number);
    // White and this tooltip mark a number already written; on the welcome row the same label is
    // green and speaks of the next card.
    QCOMPARE(serNo->palette().color(QPalette::Window), QColor(255, 255, 255));
    QCOMPARE(serNo->toolTip(), QString("serial number written to card"));
    QCOMPARE(b.Text("LastSerNo"), number);

    // The board holds its number and shows that it has passed.
    QCOMPARE(b.World().Board.Values.SerialNumber, kNextSerial);
    // The board model already holds the number at this point, but its panel may be redrawn later,
    // so the label gets a wait of its own.
    b.StepUntil([&b, &number] { return b.PanelControl<QLabel>("SerialNumber")->text() == number; });
    QCOMPARE(b.PanelControl<QLabel>("SerialNumber")->text(), number);
    QVERIFY(b.StepUntil([&b] { return b.PanelControl<LedIndicator>("GreenLed")->Flashing(); }));
    // Red gets no wait: once green is seen flashing, red must be flashing as well.
    QVERIFY(b.PanelControl<LedIndicator>("RedLed")->Flashing());

    // A disabled button ignores the mouse, and the fault would then only show as a welcome row
    // that never comes.
    QVERIFY(b.Find<QPushButton>("NextButton")->isEnabled());
    b.Click("NextButton");
    b.StepUntil([&b] { return b.Comment() == kRetestWelcome; });
    QCOMPARE(b.Comment(), kRetestWelcome);
    QCOMPARE(serNo->text(), QString("Auto"));
    QVERIFY(!passed->isVisible());
    QVERIFY(b.Find<QPushButton>("RetestButton")->isVisible());
    // The run from start to Next must not have raised a single message box.
    QVERIFY(b.boxes.empty());
  }

 private slots:
  void fullBoardPassesTheRetestAndIsNumbered_data() {
    QTest::addColumn<QString>("partNumber");
    QTest::addColumn<QString>("panelTick");  // what the board needs for the variant
    // An empty panelTick leaves the simulated board as the bench sets it up. The column names and
    // types must match the QFETCH lines of the test.
    QTest::newRow("USB powered") << "DN-2010"
                                 << "";
    QTest::newRow("12 V") << "DN-2012"
                          << "TwelveVoltCheck";
  }

  void fullBoardPassesTheRetestAndIsNumbered() {
    QFETCH(QString, partNumber);
    QFETCH(QString, panelTick);
    WindowBench b;
    QVERIFY(!b.failure);
    QCOMPARE(b.Text("LastSerNo"), QString("None"));  // a fresh registry
    if (!panelTick.isEmpty()) b.ClickPanel(qPrintable(panelTick));
    // Taken before the run starts, because the new record is found as whatever follows this text.
    const std::string before = b.SerialFile();
    b.Choose(partNumber);
    b.StartRetest();
    CheckPassedAndNext(b, before, partNumber);
    QCOMPARE(SwitchEnquiries(b), 0);  // a full unit's switches are not checked
  }

  void liteBoardPassesTheSwitchCheckWithThePanelsSwitches() {
    WindowBench b;
    QVERIFY(!b.failure);
    b.ClickPanel("LiteCheck");
    // Shows that the tick has reached the simulated board before the run comes to depend on it.
    QCOMPARE(b.World().Board.Values.Checksum, -2);
    const std::string before = b.SerialFile();
    b.Choose("DN-2030");
    b.StartRetest();

    const QString pressSwitch1 = "Press Switch 1\nClick on Failed if that doesn't work";
    b.StepUntil([&b] { return b.Comment() == "Manual switch check"; });
    QCOMPARE(b.Comment(), QString("Manual switch check"));
    b.StepUntil([&b, &pressSwitch1] { return b.Progress() == pressSwitch1; });
    QCOMPARE(b.Progress(), pressSwitch1);
    // Switch 2 first does not count: the station has asked twice more
    // since, so it has seen the board's answer, and still waits.
    b.ClickPanel("Switch2Button");
    // Counted after the press, so the enquiries waited for all come later than it: with 4 so far,
    // the wait ends at 7.
    const int asked = SwitchEnquiries(b);
    QVERIFY(b.StepUntil([&b, asked] { return SwitchEnquiries(b) >= asked + 3; }));
    QCOMPARE(b.Progress(), pressSwitch1);
    // The panel's switch buttons toggle. This second click lets switch 2 go, so that switch 1 is
    // the only one down when the station asks next.
    b.ClickPanel("Switch2Button");
    b.ClickPanel("Switch1Button");
    const QString pressSwitch2 =
        "Release switch 1 & Press switch 2\nClick on Failed if that doesn't work";
    b.StepUntil([&b, &pressSwitch2] { return b.Progress() == pressSwitch2; });
    QCOMPARE(b.Progress(), pressSwitch2);
    // Switch 1 is let go before switch 2 goes down, the order the prompt asks for.
    b.ClickPanel("Switch1Button");
    b.ClickPanel("Switch2Button");
    const QString releaseSwitch2 = "Release switch 2\nClick on Failed if that doesn't work";
    b.StepUntil([&b, &releaseSwitch2] { return b.Progress() == releaseSwitch2; });
    QCOMPARE(b.Progress(), releaseSwitch2);
    QCOMPARE(b.Comment(), QString("Manual switch check"));
    b.ClickPanel("Switch2Button");
    // Each switch has been clicked an even number of times, so the model must show none held.
    QCOMPARE(b.World().Board.Values.Switches, 0);
    CheckPassedAndNext(b, before, "DN-2030");
  }

  void boardWithoutHopperFailsAndTheFailedWindowReturnsToTheFirstRow() {
    WindowBench b;
    QVERIFY(!b.failure);
    b.ClickPanel("NoHopperCheck");
    QCOMPARE(b.World().Board.Values.DispenserCount, 0);
    const std::string before = b.SerialFile();
    b.Choose("DN-2010");
    b.StartRetest();

    // Arranged before any stepping: the Failed window is modal, so the step that opens it cannot
    // return until something closes it. The result is filled in later, when the window appears.
    const auto failed = b.CloseFailedWindowWhenShown();
    QVERIFY(b.StepUntil([&failed] { return failed->seen; }));
    QVERIFY(failed->red);
    QCOMPARE(failed->text, FailedReportText("No hopper\n"));
    b.StepUntil([&b] { return b.Comment() == kRetestWelcome; });
    QCOMPARE(b.Comment(), kRetestWelcome);
    QVERIFY(!b.windows->RejectForm()->isVisible());
    QVERIFY(!b.windows->PassedForm()->isVisible());
    QCOMPARE(b.Text("SerNo"), QString("Auto"));
    QCOMPARE(b.SerialFile(), before);  // no number taken
    // A failed board must not be left showing the sign of a passed one.
    QVERIFY(!b.PanelControl<LedIndicator>("GreenLed")->Flashing());
    QVERIFY(b.boxes.empty());
  }

  // Closing the station window mid-run ends the program, whatever else is
  // open: the log window, the board's panel, a serial number dialog.
  void closingTheStationWindowEndsTheProgram() {
    WindowBench b({"data", "log"});
    QVERIFY(!b.failure);
    b.Choose("DN-2010");
    b.StartRetest();
    b.windows->TempSerial()->show();
    // These two checks make sure that other windows really are open; otherwise closing the last
    // window would end the program anyway and prove nothing.
    QVERIFY(b.windows->DiagForm()->isVisible());
    QVERIFY(b.panel->isVisible());
    bool ended = true;
    // Queued so that the close happens inside exec(); a quit asked for before the event loop runs
    // has no effect.
    QTimer::singleShot(0, &b.Main(), [&b] { b.Main().close(); });
    // Only a bound for a program that would otherwise never end.
    QTimer::singleShot(30000, &b.Main(), [&ended] {
      ended = false;
      QCoreApplication::exit(1);
    });
    // Returns when the program ends by itself or when the bound expires. Only the bound clears
    // ended, so true means the close did it.
    QApplication::exec();
    QVERIFY2(ended, "the program went on after its station window closed");
  }
};

QTEST_MAIN(E2eRetestTest)
#include "e2e_retest_test.moc"
