// The Line views window: its charts show the station's file as the line's
// views compute it, and a line server that cannot be reached leaves the
// window in use with a plain message (and no secret of the connection).
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTest>
#include <functional>

#include "gui/line_views_form.h"
#include "records/record_schema.h"
#include "records/record_store.h"
#include "records/sqlite_db.h"
#include "support/temp_dir.h"

namespace {
QBarSet* BarSet(QWidget& form, const char* chart, const char* set) {
  auto* view = form.findChild<QChartView*>(chart);
  if (!view) return nullptr;
  for (QAbstractSeries* series : view->chart()->series()) {
    if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
      for (QBarSet* s : bars->barSets())
        if (s->objectName() == set) return s;
    }
  }
  return nullptr;
}

// The bars of one set as "label value" by their category, left to right.
QStringList Bars(QWidget& form, const char* chart, const char* set) {
  QStringList shown;
  QBarSet* bars = BarSet(form, chart, set);
  auto* view = form.findChild<QChartView*>(chart);
  if (!bars || !view) return {"no chart"};
  const auto axes = view->chart()->axes(Qt::Horizontal);
  auto* names = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis*>(axes.first());
  for (int i = 0; i < bars->count(); ++i)
    shown << (names ? names->at(i) : QString("?")) + " " + QString::number(bars->at(i));
  return shown;
}

// Waits until the window shows the read of its current choices.
bool Settled(TLineViewsForm& form) {
  if (!form.Ready()) return false;
  form.TakeResult();  // may start the read of a choice made meanwhile
  return form.Ready();
}

RunRecord Run(const std::string& id, const std::string& started, const std::string& verdict,
              int32_t serial) {
  RunRecord r;
  r.Id = id;
  r.Station = "line1-a";
  r.ProgramVersion = "3.0";
  r.StartedAt = started;
  r.EndedAt = started.substr(0, 17) + "58.000Z";  // 58 s after the click
  r.Sequence = kRetestSequenceName;
  r.PartNumber = "DN-2010";
  r.HardwareType = "USB Power";
  r.SerialFound = serial;
  r.Stages = {{"Check the link", 4200}};
  r.Verdict = verdict;
  if (verdict == verdict::kFailed) r.FailureReason = "No hopper\r\n";
  return r;
}
// A station's file at path with these records.
bool SaveRecords(const std::string& path, const std::vector<RunRecord>& runs, std::string* error) {
  auto db = SqliteDb::Open(path, SqliteDb::Mode::Create, error);
  if (!db || !MigrateRecords(*db, error)) return false;
  RecordStore store(*db);
  for (const RunRecord& r : runs) {
    if (!store.Save(r)) {
      *error = store.Error();
      return false;
    }
  }
  return true;
}
}  // namespace

class LineViewsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void chartsShowFirstPassAndFinalYield() {
    TempDir dir;
    const std::string path = dir.File("records.sqlite3");
    std::string error;
    // Board 1 fails and passes its retest, board 2 passes: first pass 1 of
    // 2 (50 %), final 2 of 2 (100 %).
    QVERIFY2(SaveRecords(path,
                         {Run("a", "2026-12-14T08:00:00.000Z", verdict::kFailed, 1),
                          Run("b", "2026-12-14T08:05:00.000Z", verdict::kPassed, 1),
                          Run("c", "2026-12-14T08:10:00.000Z", verdict::kPassed, 2)},
                         &error),
             error.c_str());
    TLineViewsForm form(path, "");
    // Without a line server there is only this station to choose.
    QCOMPARE(form.findChild<QComboBox*>("Source")->count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(form.Ready(), 60000);
    form.TakeResult();
    QBarSet* first = BarSet(form, "YieldChart", "FirstPassSet");
    QBarSet* final = BarSet(form, "YieldChart", "FinalSet");
    QVERIFY(first && final);
    QCOMPARE(first->count(), 1);
    QCOMPARE(first->at(0), 50.0);
    QCOMPARE(final->at(0), 100.0);
    QBarSet* median = BarSet(form, "StationTimeChart", "StationMedianSet");
    QVERIFY(median);
    QCOMPARE(median->at(0), 58.0);
    // Operators side by side: these runs name none, so one bar for all.
    form.findChild<QComboBox*>("SideBySide")->setCurrentIndex(1);
    QBarSet* byOperator = BarSet(form, "StationYieldChart", "StationYieldSet");
    QVERIFY(byOperator);
    QCOMPARE(byOperator->count(), 1);
    QCOMPARE(byOperator->at(0), 50.0);
  }

  // Variant, station, operator and days narrow every view: here the
  // first-pass yield side by side and the days of the yield chart.
  void filtersApplyToEveryView() {
    TempDir dir;
    const std::string path = dir.File("records.sqlite3");
    struct Board {
      const char* started;
      const char* verdict;
      int32_t serial;
      const char* station;
      const char* op;
      const char* part;
    };
    const Board boards[] = {
        {"2026-12-13T08:00:00.000Z", verdict::kPassed, 1, "line1-a", "alice", "DN-2010"},
        {"2026-12-13T08:01:00.000Z", verdict::kFailed, 2, "line1-b", "bob", "DN-2010"},
        {"2026-12-14T08:00:00.000Z", verdict::kPassed, 3, "line1-a", "bob", "DN-2020"},
        {"2026-12-14T08:01:00.000Z", verdict::kFailed, 4, "line1-b", "alice", "DN-2020"},
        {"2026-12-14T08:02:00.000Z", verdict::kFailed, 5, "line1-a", "alice", "DN-2010"},
    };
    std::vector<RunRecord> runs;
    for (const Board& b : boards) {
      RunRecord r = Run(std::to_string(b.serial), b.started, b.verdict, b.serial);
      r.Station = b.station;
      r.OperatorAccount = b.op;
      r.PartNumber = b.part;
      runs.push_back(r);
    }
    std::string error;
    QVERIFY2(SaveRecords(path, runs, &error), error.c_str());
    TLineViewsForm form(path, "");
    QTRY_VERIFY_WITH_TIMEOUT(Settled(form), 60000);
    auto* variant = form.findChild<QComboBox*>("Variant");
    auto* station = form.findChild<QComboBox*>("Station");
    auto* op = form.findChild<QComboBox*>("Operator");
    auto* from = form.findChild<QDateEdit*>("FromDay");
    auto* to = form.findChild<QDateEdit*>("ToDay");
    QVERIFY(variant && station && op && from && to);
    QCOMPARE(station->count(), 3);  // all, line1-a, line1-b
    QCOMPARE(op->count(), 3);
    struct Case {
      const char* what;
      std::function<void()> choose;
      QStringList stations;  // first-pass yield % by station
      int days;              // days in the yield chart
    };
    const Case cases[] = {
        {"nothing chosen", [] {}, {"line1-a 66.7", "line1-b 0"}, 2},
        {"a station", [station] { station->setCurrentText("line1-b"); }, {"line1-b 0"}, 2},
        {"an operator", [op] { op->setCurrentText("bob"); }, {"line1-a 100", "line1-b 0"}, 2},
        {"a variant",
         [variant] { variant->setCurrentText("DN-2020"); },
         {"line1-a 100", "line1-b 0"},
         1},
        {"from a day",
         [from] { from->setDate(QDate(2026, 12, 14)); },
         {"line1-a 50", "line1-b 0"},
         1},
        {"to a day", [to] { to->setDate(QDate(2026, 12, 13)); }, {"line1-a 100", "line1-b 0"}, 1},
    };
    for (const Case& c : cases) {
      for (QComboBox* box : {variant, station, op}) box->setCurrentIndex(0);
      for (QDateEdit* edit : {from, to}) edit->setDate(edit->minimumDate());
      c.choose();
      QTRY_VERIFY_WITH_TIMEOUT(Settled(form), 60000);
      QCOMPARE(Bars(form, "StationYieldChart", "StationYieldSet"), c.stations);
      QVERIFY2(BarSet(form, "YieldChart", "FirstPassSet")->count() == c.days, c.what);
    }
    // The lists keep every station however the views are narrowed.
    station->setCurrentText("line1-a");
    QTRY_VERIFY_WITH_TIMEOUT(Settled(form), 60000);
    QCOMPARE(station->count(), 3);
  }

  void anAbsentLineServerLeavesTheWindowInUse() {
    TempDir dir;
    const std::string path = dir.File("records.sqlite3");
    std::string error;
    QVERIFY2(SaveRecords(path, {}, &error), error.c_str());
    // A socket folder that does not exist: no server answers there.
    const std::string server =
        "host=" + dir.File("no-server") + " dbname=records password=hush-0451 connect_timeout=5";
    TLineViewsForm form(path, server);
    auto* source = form.findChild<QComboBox*>("Source");
    auto* status = form.findChild<QLabel*>("Status");
    QTRY_VERIFY_WITH_TIMEOUT(form.Ready(), 60000);
    form.TakeResult();
    source->setCurrentIndex(1);  // "the line"
    // The choice returns at once: the server is read on another thread.
    QVERIFY2(status->text().startsWith("Reading the line"), qPrintable(status->text()));
    QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith("The line's records cannot be read"), 60000);
    QVERIFY2(!status->text().contains("hush-0451"), qPrintable(status->text()));
    // Back to this station: the window answers as before.
    source->setCurrentIndex(0);
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("boards first tested, this station"), 60000);
  }
};

QTEST_MAIN(LineViewsWindowTest)
#include "line_views_window_test.moc"
