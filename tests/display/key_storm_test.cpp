// Stray keys through whole board runs under a real window manager: Space,
// Return and Tab at random (a fixed seed), one every one to four ticks of
// the action timer (0.1 to 0.4 s of the station's time), sent through the
// X server as the operator's keyboard sends them, to whichever window has
// the keyboard, from the click that starts a run until the station is back
// on its welcome row. Eight good boards, retests and new boards in turn,
// each blank so that each is numbered: every one passes, the keys open no
// window (no Failed notice, no serial number override, no question), and
// no number is given twice, as Serial.csv and the run records both tell.
//
// The station's timers are stepped by hand, one action period at a time,
// from a timer of the test's that goes on running inside any modal window
// a key opens, as the station's own timers do; the next key is sent only
// once the last one has arrived, so the keys fall on the same ticks every
// time.
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "flashsimple/sim_flash_tool.h"
#include "gui/passed_form.h"
#include "gui/window_bench.h"
#include "link/board_status.h"
#include "openbox_desktop.h"
#include "platform/sim/memory_ini_files.h"
#include "platform/sim/sim_desktop.h"
#include "records/recorder/station_records.h"
#include "records/run_record.h"
#include "records/sqlite_db.h"
#include "sequence/engine.h"
#include "station/run_events.h"
#include "station/station.h"

namespace {

constexpr uint32_t kSeed = 20261215;
constexpr int kRuns = 8;
constexpr int kRunLimitMs = 60000;      // a run that has not ended by then has gone wrong
constexpr int kKeyArrivalMs = 500;      // a key not seen by then went to no window of ours
constexpr int kModalLimitMs = 5000;     // a window the storm cannot close is closed for it
constexpr int32_t kDemoLastSerial = 4;  // the demo's Serial.csv ends with board 4

// How each run ended, as the engine tells it (a switch between the two
// tables is no run).
class RunLog {
 public:
  void Ended(const RunEnding& ending) {
    if (ending.End == RunEnd::Passed) {
      endings.push_back("passed");
    } else if (ending.End == RunEnd::Failed) {
      endings.push_back("failed: " + QString::fromStdString(ending.Reason).trimmed());
    }
  }
  QStringList endings;
};

// The storm, and the hand on the station's timers.
class KeyStorm : public QObject {
 public:
  KeyStorm(WindowBench& bench, SimFlashTool& tool) : b_(bench), tool_(tool), rng_(kSeed) {
    qApp->installEventFilter(this);
    connect(&pump_, &QTimer::timeout, this, [this] { Pump(); });
    connect(&watchdog_, &QTimer::timeout, this, [this] { Watch(); });
    pump_.start(1);
    watchdog_.start(100);
  }
  ~KeyStorm() override { qApp->removeEventFilter(this); }

  // Keys from now until the run is over.
  void Blow() {
    blowing_ = true;
    nextKeyAt_ = steps_ + Interval();
  }
  bool Calm() const { return !blowing_ && !pending_; }

  QStringList windowsOpened;  // by the storm: title and, for a message box, its text
  QStringList keys;           // as sent, "*" marking those no window of ours took
  int lost = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyRelease && event->spontaneous()) pending_ = false;
    if (event->type() == QEvent::Show) NoteWindow(watched);
    return QObject::eventFilter(watched, event);
  }

 private:
  int Interval() { return std::uniform_int_distribution<int>(1, 4)(rng_); }

  // Back on a welcome row with Program and Test: the run is over.
  bool RunOver() {
    const StageEntry* stage = b_.windows->GetStation().CurrentStage;
    return (stage == &NewBoardSequence[0] || stage == &RetestSequence[0]) &&
           b_.Find<QPushButton>("NewButton")->isVisible() && !b_.windows->PassedForm()->isVisible();
  }

  void Pump() {
    if (pending_) {
      if (sentAt_.elapsed() < kKeyArrivalMs) return;
      pending_ = false;  // it went to no window of ours
      ++lost;
      keys.back() += "*";
    }
    if (blowing_ && RunOver()) blowing_ = false;
    if (blowing_ && steps_ >= nextKeyAt_) {
      static const char* const kKeys[] = {"space", "Return", "Tab"};
      const char* key = kKeys[std::uniform_int_distribution<int>(0, 2)(rng_)];
      nextKeyAt_ = steps_ + Interval();
      keys << key;
      pending_ = true;
      sentAt_.start();
      if (!Xdotool({"key", key})) {
        keys.back() += "(xdotool failed)";
        pending_ = false;
      }
      return;
    }
    if (!blowing_) return;
    b_.Main().StepForTesting();
    tool_.Tick();
    b_.panel->Refresh();
    ++steps_;
  }

  // A modal window that outstays its welcome (the pump may be stuck under
  // it) is closed, and stays on the list.
  void Watch() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != modal_) {
      modal_ = modal;
      modalClock_.start();
      return;
    }
    if (!modal || modalClock_.elapsed() < kModalLimitMs) return;
    windowsOpened << "left open: " + modal->windowTitle();
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    modal_ = nullptr;
  }

  void NoteWindow(QObject* watched) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !w->isWindow() || !blowing_) return;
    if (w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) return;
    if (w == &b_.Main() || w == b_.panel.get() || w == b_.windows->PassedForm()) return;
    QString what = w->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(w)) what += ": " + box->text();
    windowsOpened << what;
  }

  WindowBench& b_;
  SimFlashTool& tool_;
  std::mt19937 rng_;
  QTimer pump_, watchdog_;
  QElapsedTimer sentAt_, modalClock_;
  QWidget* modal_ = nullptr;
  bool blowing_ = false;
  bool pending_ = false;
  int steps_ = 0;
  int nextKeyAt_ = 0;
};

QString Join(const std::vector<int>& numbers) {
  QStringList text;
  for (int n : numbers) text << QString::number(n);
  return text.join(", ");
}

// The numbers of Serial.csv's records, in order.
std::vector<int> SerialNumbersOnFile(const std::string& text) {
  std::vector<int> numbers;
  const QRegularExpression record("^(\\d+),[^,]*,", QRegularExpression::MultilineOption);
  auto it = record.globalMatch(QString::fromStdString(text));
  while (it.hasNext()) numbers.push_back(it.next().captured(1).toInt());
  return numbers;
}

}  // namespace

class KeyStormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(desktop_.Start(), "openbox did not start"); }

  void strayKeysThroughWholeRunsChangeNothing() {
    SimDesktop* toolDesktop = nullptr;
    MemoryIniFiles* toolFiles = nullptr;
    WindowBench b({"data"}, [&](Backends& backends) {
      auto desktop = std::make_unique<SimDesktop>();
      auto files = std::make_unique<MemoryIniFiles>();
      toolDesktop = desktop.get();
      toolFiles = files.get();
      backends.windows = std::move(desktop);
      backends.iniFiles = std::move(files);
    });
    QVERIFY(!b.failure);
    Station& station = b.windows->GetStation();
    SimFlashTool tool(*toolDesktop, *toolFiles, station.FlashTool);
    tool.Install();
    // The station's own message boxes, not the bench's answers: a key
    // answers them as it would for the operator.
    b.Main().SetMessageBoxHookForTesting({});

    std::string error;
    int64_t now = UtcMsOfDay(2026, 12, 15);
    auto records = StationRecords::Open(
        station, b.dir.File("records.sqlite3"), [&now] { return now += 1000; }, &error);
    QVERIFY2(records, error.c_str());
    RunLog runLog;
    // After the records, so each end is heard once its record is saved.
    Subscription runs = station.Events.Add([&runLog](const RunEvent& event) {
      if (const auto* ended = std::get_if<RunEnded>(&event)) runLog.Ended(ended->Ending);
    });

    b.Main().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&b.Main()));
    b.Choose("DN-2010");

    KeyStorm storm(b, tool);
    for (int run = 0; run < kRuns; ++run) {
      const bool retest = run % 2 == 0;
      b.World().Board.Values.SerialNumber = kNoSerialInCard;  // each board is numbered
      const char* button = retest ? "RetestButton" : "NewButton";
      const StageEntry* welcome = retest ? &RetestSequence[0] : &NewBoardSequence[0];
      if (station.CurrentStage != welcome) {
        b.Click(button);  // switches tables
        QVERIFY(b.StepUntil([&] { return station.CurrentStage == welcome; }));
      }
      b.Click(button);
      QVERIFY(!b.Find<QPushButton>("NewButton")->isVisible());
      storm.Blow();
      QTRY_VERIFY2_WITH_TIMEOUT(
          storm.Calm(),
          qPrintable(
              QString("run %1 has not ended; keys: %2").arg(run + 1).arg(storm.keys.join(' '))),
          kRunLimitMs);
    }
    const QString keys = QString("%1 keys (%2 went to no window of ours): %3")
                             .arg(storm.keys.size())
                             .arg(storm.lost)
                             .arg(storm.keys.join(' '));
    qInfo("%s", qPrintable(keys));

    // Everything that went wrong, told at once.
    QStringList faults;
    if (!storm.windowsOpened.isEmpty())
      faults << "the keys opened: " + storm.windowsOpened.join(" | ");
    if (runLog.endings != QStringList(kRuns, "passed")) {
      faults << "the runs ended: " + runLog.endings.join(" | ");
    }
    // Each board a number of its own, from the file, each number once.
    std::vector<int> expected;
    for (int n = 1; n <= kDemoLastSerial + kRuns; ++n) expected.push_back(n);
    const std::vector<int> onFile = SerialNumbersOnFile(b.SerialFile());
    if (onFile != expected) faults << "Serial.csv holds " + Join(onFile);
    auto db = SqliteDb::Open(b.dir.File("records.sqlite3"), SqliteDb::Mode::ReadOnly, &error);
    QVERIFY2(db, error.c_str());
    std::vector<SqlRow> rows;
    QVERIFY(db->Query("SELECT verdict, serial_no FROM runs ORDER BY started_at", {}, &rows));
    QStringList recorded;
    for (const SqlRow& row : rows) {
      recorded << QString::fromStdString(row[0].value_or("-") + " " + row[1].value_or("-"));
    }
    QStringList passedInTurn;
    for (int n = kDemoLastSerial + 1; n <= kDemoLastSerial + kRuns; ++n) {
      passedInTurn << QString("passed %1").arg(n);
    }
    if (recorded != passedInTurn) faults << "the records hold " + recorded.join(", ");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
  }

 private:
  OpenboxDesktop desktop_;
};

QTEST_MAIN(KeyStormTest)
#include "key_storm_test.moc"
