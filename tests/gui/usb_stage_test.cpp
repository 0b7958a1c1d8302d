// "Program the USB Interface", the first working row of the retest, through
// the real windows on the simulated bench: a healthy unit lets the run go on
// to the board; a unit that cannot be opened or programmed, or whose chip
// does not fit the chosen variant's power arrangement, fails the board.
#include <QTimer>

#include "sequence/engine.h"
#include "station/station.h"
#include "window_bench.h"

namespace {

const QString kStartAndTest = "Start & test the board";
constexpr int kNoFault = -1;

}  // namespace

class UsbStageTest : public QObject {
  Q_OBJECT

 private slots:
  void usbRowPassesOrFailsTheBoard_data() {
    QTest::addColumn<QString>("partNumber");
    QTest::addColumn<uint>("chipType");  // what the unit reports
    QTest::addColumn<int>("faultCall");  // FtCall the unit answers with faultStatus, once
    QTest::addColumn<uint>("faultStatus");
    QTest::addColumn<QString>("reason");      // empty: the row passes
    QTest::addColumn<QString>("logLine");     // a line the log window must show
    QTest::addColumn<QString>("chipSerial");  // what the EEPROM holds afterwards; empty: untouched

    const QString unable = "Unable to program FTDI USB chip.\r\n";
    const uint usbChip = d2xx::FT_DEVICE_232R;
    const uint olderChip = d2xx::FT_DEVICE_BM;
    const int open = static_cast<int>(FtCall::Open);
    const int program = static_cast<int>(FtCall::EE_Program);

    QTest::newRow("USB powered unit") << "DN-2010" << usbChip << kNoFault << 0u << ""
                                      << "success"
                                      << "DKUS";
    QTest::newRow("12 V unit") << "DN-2012" << olderChip << kNoFault << 0u << ""
                               << "success"
                               << "DK12";
    QTest::newRow("open fails, not found")
        << "DN-2010" << usbChip << open << uint(d2xx::FT_DEVICE_NOT_FOUND) << unable
        << "Device Open failed 2"
        << "";
    QTest::newRow("open fails, I/O error")
        << "DN-2012" << olderChip << open << uint(d2xx::FT_IO_ERROR) << unable
        << "Device Open failed 4"
        << "";
    QTest::newRow("programming refused")
        << "DN-2010" << usbChip << program << uint(d2xx::FT_EEPROM_WRITE_FAILED) << unable
        << "Failed to Program EEPROM"
        << "";
    QTest::newRow("USB powered chip, 12 V variant")
        << "DN-2012" << usbChip << kNoFault << 0u << "USB Powered or Lite device attached\r\n"
        << "success"
        << "DK12";
    QTest::newRow("older chip, USB powered variant")
        << "DN-2010" << olderChip << kNoFault << 0u << "12V Powered device attached\r\n"
        << "success"
        << "DKUS";
    QTest::newRow("older chip, Lite variant")
        << "DN-2030" << olderChip << kNoFault << 0u << "12V Powered device attached\r\n"
        << "success"
        << "DKLT";
  }

  void usbRowPassesOrFailsTheBoard() {
    QFETCH(QString, partNumber);
    QFETCH(uint, chipType);
    QFETCH(int, faultCall);
    QFETCH(uint, faultStatus);
    QFETCH(QString, reason);
    QFETCH(QString, logLine);
    QFETCH(QString, chipSerial);

    // Declared before the bench: the hook below sees them until the bench
    // has closed its unit.
    bool wrote = false;
    QString titleAtFirstWrite;
    WindowBench b;
    QVERIFY(!b.failure);
    SimulatedBench& world = b.World();
    world.Unit.ChipType = chipType;
    if (faultCall != kNoFault) world.Bus.FailNext(static_cast<FtCall>(faultCall), faultStatus);

    // The engine is held on the row where the station first writes to the
    // board, so the run stops there however many ticks are stepped.
    QTimer* actionTimer = b.Find<QTimer>("ActionTimer");
    world.Bus.OnCall = [&wrote, &titleAtFirstWrite, &b, actionTimer](FtCall call) {
      if (call != FtCall::Write || wrote) return;
      wrote = true;
      titleAtFirstWrite = b.Comment();
      actionTimer->stop();
    };

    const std::string serialBefore = b.SerialFile();
    b.Choose(partNumber);
    const auto failed = b.CloseFailedWindowWhenShown();
    b.StartRetest();

    const bool rowPasses = reason.isEmpty();
    if (rowPasses) {
      QVERIFY(b.StepUntil([&wrote] { return wrote; }));
      QCOMPARE(titleAtFirstWrite, kStartAndTest);
      QCOMPARE(b.Comment(), kStartAndTest);
      QVERIFY(world.Unit.IsOpenByHost());
      QVERIFY(!failed->seen);
      // The operator stops the board here.
      b.Click("FailButton");
      reason = "Board failure detected by operator\r\n";
    }
    QVERIFY(b.StepUntil([&failed] { return failed->seen; }));
    QVERIFY(failed->red);
    QCOMPARE(failed->text, FailedReportText(QString(reason).replace("\r\n", "\n")));
    if (!rowPasses) QCOMPARE(world.Bus.Calls(FtCall::Write), 0);  // the board was never spoken to

    QVERIFY(b.DiagOutput().split('\n').contains(logLine));

    QCOMPARE(world.Unit.Eeprom.Programmed, !chipSerial.isEmpty());
    if (!chipSerial.isEmpty()) {
      QCOMPARE(QString::fromStdString(world.Unit.Eeprom.SerialNumber), chipSerial);
      QCOMPARE(QString::fromStdString(world.Unit.Eeprom.Description), QString("Kelpa"));
    }

    // Back on the first row of the retest, the port closed, nothing numbered.
    b.StepUntil([&b] { return b.Comment() == kRetestWelcome; });
    QCOMPARE(b.Comment(), kRetestWelcome);
    QCOMPARE(b.windows->GetStation().CurrentStage, &RetestSequence[0]);
    QVERIFY(!b.windows->RejectForm()->isVisible());
    QVERIFY(!world.Unit.IsOpenByHost());
    QCOMPARE(b.SerialFile(), serialBefore);
    QCOMPARE(b.Text("SerNo"), QString("Auto"));
    QVERIFY(b.boxes.empty());
  }
};

QTEST_MAIN(UsbStageTest)
#include "usb_stage_test.moc"
