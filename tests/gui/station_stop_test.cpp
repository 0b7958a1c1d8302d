// The station asked to stop by the system mid-run (SIGTERM; SIGHUP at a
// logout goes the same way) ends as the window's close ends it: the run
// under way is recorded as abandoned. A record the file still does not
// take as the window closes is kept, and the operator is told how many and
// where in a notice.
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "gui/stop_requests.h"
#include "gui_station.h"
#ifdef STATION_RUN_RECORDS
#include <csignal>
#include <cstdlib>
#include <functional>

#include "app/records_startup.h"
#include "records/record_store.h"
#include "records/recorder/station_records.h"
#include "records/sqlite_db.h"
#endif

#ifdef STATION_RUN_RECORDS
namespace {
// Program with the first variant: a run under way on the first row.
void StartRun(GuiStation& g) {
  auto* list = g.Find<QComboBox>("SelConfig");
  list->setCurrentIndex(0);
  emit list->activated(0);
  QTest::mouseClick(g.Find<QPushButton>("NewButton"), Qt::LeftButton);
  g.Tick();
}

std::vector<std::string> Verdicts(const std::string& path) {
  std::string error;
  std::vector<std::string> verdicts;
  auto db = SqliteDb::Open(path, SqliteDb::Mode::ReadOnly, &error);
  std::vector<SqlRow> rows;
  if (db && db->Query("SELECT verdict FROM runs", {}, &rows))
    for (const auto& row : rows) verdicts.push_back(row[0].value_or(""));
  return verdicts;
}

// The event loop as the program runs it, ended by what act does in it;
// a loop still running after 20 s fails the test instead of hanging it.
int RunUntilEnded(std::function<void()> act) {
  QTimer::singleShot(0, act);
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(20000);
  return QCoreApplication::exec();
}

// A windowed station keeping records in its own file, closed as the
// program closes it: the records' Close once the event loop has ended,
// whoever ended it; what the records said goes into said.
struct ClosingStation {
  GuiStation g;
  CommandLine line;
  std::vector<std::string> said;
  std::function<void(const std::string&)> log = [this](const std::string& text) {
    said.push_back(text);
  };
  std::unique_ptr<RecordsStartup> records;
  std::string notice = "not closed";
  StopRequests stops{[this] {
    g.Main().SetStation(nullptr);
    if (records) notice = records->Close(log);
  }};

  ClosingStation() {
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(g.dir.File("state")));
    line.RecordsPath = g.dir.File("records.sqlite3");
    if (!g.failure) records = StartRecords(g.S(), line, log);
  }
  bool Ready() const { return !g.failure && records != nullptr; }
};
}  // namespace
#endif

// Slots are declared whatever the build, as moc sees them; a build without
// records or signals skips them.
class StationStopTest : public QObject {
  Q_OBJECT

 private slots:
  void sigtermMidRunRecordsTheRunAsAbandoned() {
#if defined(STATION_RUN_RECORDS) && !defined(_WIN32)
    ClosingStation c;
    QVERIFY(c.Ready());
    GuiStation& g = c.g;
    g.Main().show();
    StartRun(g);
    QVERIFY(Verdicts(c.line.RecordsPath).empty());
    QCOMPARE(RunUntilEnded([] { kill(getpid(), SIGTERM); }), 0);
    QVERIFY(c.stops.BySystem());
    QCOMPARE(c.notice, std::string());
    QCOMPARE(Verdicts(c.line.RecordsPath), std::vector<std::string>{"abandoned"});
#else
    QSKIP("no run records or no POSIX signals in this build");
#endif
  }

  void closingTheWindowTellsWhereTheRecordsTheFileRefusedWent() {
#ifdef STATION_RUN_RECORDS
    ClosingStation c;
    QVERIFY(c.Ready());
    GuiStation& g = c.g;
    const CommandLine& line = c.line;
    g.Main().show();
    StartRun(g);
    // Another program holds the file until the station has closed.
    std::string error;
    auto other = SqliteDb::Open(line.RecordsPath, SqliteDb::Mode::Create, &error);
    QVERIFY(other && other->BeginExclusive());
    QCOMPARE(RunUntilEnded([&g] { g.Main().close(); }), 0);
    QVERIFY(!c.stops.BySystem());
    const std::string spool = line.RecordsPath + "-waiting";
    const std::string expected =
        "1 board run record could not be saved in the record file (the record file is locked by "
        "another program). They are kept in " +
        spool + " and go into the record file when the station next starts.";
    QCOMPARE(c.notice, expected);
    QVERIFY(!c.said.empty());
    QCOMPARE(c.said.back(), expected);
    // The operator's notice, confirmed.
    QString shown;
    QTimer::singleShot(0, [&shown] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
      }
    });
    ShowNoticeAfterClose("Board run records", QString::fromStdString(c.notice));
    QCOMPARE(shown, QString::fromStdString(expected));
    other->Rollback();
    // The next start takes it in.
    GuiStation next;
    std::unique_ptr<RecordsStartup> again = StartRecords(next.S(), line, c.log);
    QVERIFY(again);
    QCOMPARE(again->Local->TakenIn(), size_t{1});
    QCOMPARE(Verdicts(line.RecordsPath), std::vector<std::string>{"abandoned"});
#else
    QSKIP("no run records in this build");
#endif
  }
};

QTEST_MAIN(StationStopTest)
#include "station_stop_test.moc"
