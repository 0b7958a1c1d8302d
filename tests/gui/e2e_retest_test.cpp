// Whole boards through the real windows on the program's simulated bench:
// the backends the station program makes for --board=sim (the system's
// registry file, shared memory, exclusive files and clock, with the
// simulated FTDI bus and board), the real timers, and the board's panel.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <filesystem>

#include "app/backends.h"
#include "gui/board_sim_panel.h"
#include "gui/led_indicator.h"
#include "gui/passed_form.h"
#include "gui/reject_form.h"
#include "gui_station.h"
#include "link/codes.h"
#include "platform/linux/file_registry.h"
#include "serial/serial_text.h"
#include "sim/sim_world.h"

namespace {

// A run takes some seconds of wall time: 41 link batches at one 100 ms
// tick each, and the ccTalk check's three seconds when it fails.
constexpr int kRunTimeoutMs = 60000;
constexpr int kModalAttempts = kRunTimeoutMs / 10;

const QString kRetestWelcome = "Testing an already programmed (or repaired) Dornick Board";

// The demo's Serial.csv ends with board 4.
constexpr int32_t kNextSerial = 5;

class SimBench {
 public:
  SimBench() {
    std::filesystem::copy(DemoDirectory(), dir.File("data"));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.File("config")));
    backends = MakeBackends(BoardChoice::Sim);
    windows = std::make_unique<StationWindows>(backends->View());
    failure = windows->Create({dir.File("station"), {"data"}});
    if (failure) return;
    Main().SetMessageBoxHook(
        [this](const std::string& text, const std::string&, MessageButtons buttons) {
          boxes.push_back(text);
          return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
        });
    Station& station = windows->GetStation();
    backends->Log = [&station](const std::string& text) {
      station.Diag.DiagPrintf("%s", text.c_str());
    };
    Main().show();
    panel = std::make_unique<BoardSimPanel>(*backends->simWorld);
    panel->ShowBeside(&Main());
  }
  // The station's port closes its unit: the windows go before the bench.
  ~SimBench() {
    panel.reset();
    windows.reset();
  }

  TMainForm& Main() { return windows->MainForm(); }
  SimWorld& World() { return *backends->simWorld; }
  template <class T>
  T* Find(const char* name) {
    return Main().findChild<T*>(name);
  }
  QString Text(const char* label) { return Find<QLabel>(label)->text(); }
  QString Comment() { return Text("Comment"); }
  QString Progress() { return Find<QPlainTextEdit>("Progress")->toPlainText(); }
  void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
  template <class T>
  T* PanelControl(const char* name) {
    return panel->findChild<T*>(name);
  }
  void ClickPanel(const char* name) {
    QTest::mouseClick(PanelControl<QAbstractButton>(name), Qt::LeftButton);
  }

  void Choose(const QString& partNumber) {
    auto* list = Find<QComboBox>("SelConfig");
    const int index = list->findText(partNumber);
    QVERIFY(index >= 0);
    list->setCurrentIndex(index);
    emit list->activated(index);
  }

  // Test twice: the first switches to the retest sequence, the second
  // (once the switch has shown) starts the run.
  void StartRetest() {
    Click("RetestButton");
    QTRY_COMPARE(Comment(), kRetestWelcome);
    Click("RetestButton");
    QTRY_COMPARE_WITH_TIMEOUT(Comment(), QString("Program the USB Interface"), 5000);
  }

  // Enquiries 110 (switches) the board has received.
  int SwitchEnquiries() {
    int n = 0;
    for (const BoardSimulator::Frame& f : World().Board.Received) {
      n += f.code == link_code::Enquiry && f.value == link_code::Switches ? 1 : 0;
    }
    return n;
  }

  std::string SerialFile() { return TempDir::Read(dir.File("data/Serial.csv")); }

  TempDir dir;
  std::unique_ptr<Backends> backends;
  std::unique_ptr<StationWindows> windows;
  std::unique_ptr<BoardSimPanel> panel;
  std::optional<StartupFailure> failure;
  std::vector<std::string> boxes;
};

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
  QVERIFY(after.size() > before.size());
  QCOMPARE(QString::fromStdString(after.substr(0, before.size())), QString::fromStdString(before));
  const QString added = QString::fromStdString(after.substr(before.size()));
  const QRegularExpression record(QString("^%1,\\d\\d.\\d\\d.\\d\\d,%2\\r\\n$")
                                      .arg(QString::fromStdString(FormatSerial(number)))
                                      .arg(QRegularExpression::escape(partNumber)));
  QVERIFY2(record.match(added).hasMatch(), qPrintable(added));
}

}  // namespace

class E2eRetestTest : public QObject {
  Q_OBJECT

 private:
  // The board has passed: the verdict, the number in the file, the
  // registry, both panels, and the green LED; then Next starts again.
  static void CheckPassedAndNext(SimBench& b, const std::string& serialBefore,
                                 const QString& partNumber) {
    TPassedForm* passed = b.windows->PassedForm();
    QTRY_VERIFY_WITH_TIMEOUT(passed->isVisible(), kRunTimeoutMs);
    QTRY_COMPARE(b.Comment(), FinishedLine(b.World().Board.Values.CodeVersion));
    QVERIFY(b.Progress().startsWith("*** Check the green LED is now flashing. ***"));

    const QString number = QString::fromStdString(FormatSerial(kNextSerial));
    ExpectAppendedRecord(serialBefore, b.SerialFile(), kNextSerial, partNumber);
    FileRegistry registry(b.dir.File("config/dornick-station/registry.ini"));
    std::string stored;
    QCOMPARE(registry.ReadUserString(kStationKey, kSerialNumberValue, &stored), RegistryRead::Ok);
    QCOMPARE(QString::fromStdString(stored), number);

    auto* serNo = b.Find<QLabel>("SerNo");
    QCOMPARE(serNo->text(), number);
    QCOMPARE(serNo->palette().color(QPalette::Window), QColor(255, 255, 255));
    QCOMPARE(serNo->toolTip(), QString("serial number written to card"));
    QCOMPARE(b.Text("LastSerNo"), number);

    // The board holds its number and shows that it has passed.
    QCOMPARE(b.World().Board.Values.SerialNumber, kNextSerial);
    QTRY_COMPARE(b.PanelControl<QLabel>("SerialNumber")->text(), number);
    QTRY_VERIFY(b.PanelControl<LedIndicator>("GreenLed")->Flashing());
    QVERIFY(b.PanelControl<LedIndicator>("RedLed")->Flashing());

    QVERIFY(b.Find<QPushButton>("NextButton")->isEnabled());
    b.Click("NextButton");
    QTRY_COMPARE(b.Comment(), kRetestWelcome);
    QCOMPARE(serNo->text(), QString("Auto"));
    QVERIFY(!passed->isVisible());
    QVERIFY(b.Find<QPushButton>("RetestButton")->isVisible());
    QVERIFY(b.boxes.empty());
  }

 private slots:
  void fullBoardPassesTheRetestAndIsNumbered_data() {
    QTest::addColumn<QString>("partNumber");
    QTest::addColumn<QString>("panelTick");  // what the board needs for the variant
    QTest::newRow("USB powered") << "DN-2010" << "";
    QTest::newRow("12 V") << "DN-2012" << "TwelveVoltCheck";
  }

  void fullBoardPassesTheRetestAndIsNumbered() {
    QFETCH(QString, partNumber);
    QFETCH(QString, panelTick);
    SimBench b;
    QVERIFY(!b.failure);
    QCOMPARE(b.Text("LastSerNo"), QString("None"));  // a fresh registry
    if (!panelTick.isEmpty()) b.ClickPanel(qPrintable(panelTick));
    const std::string before = b.SerialFile();
    b.Choose(partNumber);
    b.StartRetest();
    CheckPassedAndNext(b, before, partNumber);
    QCOMPARE(b.SwitchEnquiries(), 0);  // a full unit's switches are not checked
  }

  void liteBoardPassesTheSwitchCheckWithThePanelsSwitches() {
    SimBench b;
    QVERIFY(!b.failure);
    b.ClickPanel("LiteCheck");
    QCOMPARE(b.World().Board.Values.Checksum, -2);
    const std::string before = b.SerialFile();
    b.Choose("DN-2030");
    b.StartRetest();

    QTRY_COMPARE_WITH_TIMEOUT(b.Comment(), QString("Manual switch check"), kRunTimeoutMs);
    QTRY_COMPARE(b.Progress(), QString("Press Switch 1\nClick on Failed if that doesn't work"));
    // Switch 2 first does not count: the station has asked twice more
    // since, so it has seen the board's answer, and still waits.
    b.ClickPanel("Switch2Button");
    const int asked = b.SwitchEnquiries();
    QTRY_VERIFY(b.SwitchEnquiries() >= asked + 3);
    QCOMPARE(b.Progress(), QString("Press Switch 1\nClick on Failed if that doesn't work"));
    b.ClickPanel("Switch2Button");
    b.ClickPanel("Switch1Button");
    QTRY_COMPARE(
        b.Progress(),
        QString("Release switch 1 & Press switch 2\nClick on Failed if that doesn't work"));
    b.ClickPanel("Switch1Button");
    b.ClickPanel("Switch2Button");
    QTRY_COMPARE(b.Progress(), QString("Release switch 2\nClick on Failed if that doesn't work"));
    QCOMPARE(b.Comment(), QString("Manual switch check"));
    b.ClickPanel("Switch2Button");
    QCOMPARE(b.World().Board.Values.Switches, 0);
    CheckPassedAndNext(b, before, "DN-2030");
  }

  void boardWithoutHopperFailsAndTheFailedWindowReturnsToTheFirstRow() {
    SimBench b;
    QVERIFY(!b.failure);
    b.ClickPanel("NoHopperCheck");
    QCOMPARE(b.World().Board.Values.DispenserCount, 0);
    const std::string before = b.SerialFile();
    b.Choose("DN-2010");
    b.StartRetest();

    bool seen = false, red = false;
    QString report;
    WhenModal(
        [&](QWidget* modal) {
          auto* failed = qobject_cast<TRejectForm*>(modal);
          if (!failed) return;
          seen = true;
          auto* progress = b.Find<QPlainTextEdit>("Progress");
          report = progress->toPlainText();
          red = progress->palette().color(QPalette::Text) == QColor(Qt::red);
          QTest::mouseClick(failed->findChild<QPushButton*>("CloseButton"), Qt::LeftButton);
        },
        kModalAttempts);
    QTRY_VERIFY_WITH_TIMEOUT(seen, kRunTimeoutMs);
    QVERIFY(red);
    QCOMPARE(report, QString("Failure reason is: No hopper\n"
                             "Write the failure reason on a reject tag and attach to the board"));
    QTRY_COMPARE(b.Comment(), kRetestWelcome);
    QVERIFY(!b.windows->RejectForm()->isVisible());
    QVERIFY(!b.windows->PassedForm()->isVisible());
    QCOMPARE(b.Text("SerNo"), QString("Auto"));
    QCOMPARE(b.SerialFile(), before);  // no number taken
    QVERIFY(!b.PanelControl<LedIndicator>("GreenLed")->Flashing());
    QVERIFY(b.boxes.empty());
  }
};

QTEST_MAIN(E2eRetestTest)
#include "e2e_retest_test.moc"
