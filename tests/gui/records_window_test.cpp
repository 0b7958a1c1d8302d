// Board runs through the real windows on the program's simulated bench
// leave their records, and the Records window from the Advanced area shows
// them: the first-pass yield by day and the failure Pareto.
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLabel>

#include "gui/passed_form.h"
#include "gui/records_form.h"
#include "recording/station_records.h"
#include "records/record_store.h"
#include "records/sqlite_db.h"
#include "window_bench.h"

namespace {
QBarSet* BarSet(TRecordsForm& form, const char* chart, const char* set) {
  auto* view = form.findChild<QChartView*>(chart);
  if (!view) return nullptr;
  for (QAbstractSeries* series : view->chart()->series()) {
    if (auto* bars = qobject_cast<QBarSeries*>(series)) {
      for (QBarSet* s : bars->barSets())
        if (s->objectName() == set) return s;
    }
  }
  return nullptr;
}
}  // namespace

class RecordsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void runsThroughTheWindowsAreRecordedAndCharted() {
    WindowBench b;
    QVERIFY(!b.failure);
    const std::string path = b.dir.File("records.sqlite3");
    std::string error;
    int64_t now = UtcMsOfDay(2026, 12, 14);
    auto records = StationRecords::Open(
        b.windows->GetStation(), path, [&now] { return now += 1000; }, &error);
    QVERIFY2(records, error.c_str());

    // A good board, then the same board with its hopper gone.
    b.Choose("DN-2010");
    b.StartRetest();
    QVERIFY(b.StepUntil([&b] { return b.windows->PassedForm()->isVisible(); }));
    b.Click("NextButton");
    b.StepUntil([&b] { return b.Comment() == kRetestWelcome; });
    QCOMPARE(b.Comment(), kRetestWelcome);
    b.ClickPanel("NoHopperCheck");
    const auto failed = b.CloseFailedWindowWhenShown();
    b.StartRetest();
    QVERIFY(b.StepUntil([&failed] { return failed->seen; }));
    b.StepUntil([&b] { return b.Comment() == kRetestWelcome; });
    QCOMPARE(b.Comment(), kRetestWelcome);

    auto db = SqliteDb::Open(path, SqliteDb::Mode::ReadOnly, &error);
    QVERIFY2(db, error.c_str());
    std::vector<SqlRow> rows;
    QVERIFY(
        db->Query("SELECT verdict, part_number, failure_reason, serial_no FROM runs"
                  " ORDER BY started_at, ended_at",
                  {}, &rows));
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(*rows[0][0], std::string("passed"));
    QCOMPARE(*rows[0][1], std::string("DN-2010"));
    QCOMPARE(*rows[0][3], std::string("5"));  // the demo file ends with board 4
    QCOMPARE(*rows[1][0], std::string("failed"));
    QCOMPARE(*rows[1][2], std::string("No hopper\r\n"));
    QCOMPARE(*rows[1][3], std::string("5"));

    // The Records button shows once the program gives it something to open.
    auto* button = b.Find<QPushButton>("RecordsButton");
    QVERIFY(button && button->isHidden());
    std::unique_ptr<TRecordsForm> form;
    b.Main().SetRecordsOpener([&] {
      form = std::make_unique<TRecordsForm>(path);
      form->show();
    });
    QVERIFY(!button->isHidden());
    b.Click("EngineerButton");
    QTRY_VERIFY(button->isVisible());
    b.Click("RecordsButton");
    QVERIFY(form);
    QBarSet* yield = BarSet(*form, "YieldChart", "YieldSet");
    QVERIFY(yield);
    QCOMPARE(yield->count(), 1);
    // Board 5 passed at its first test; its failed retest does not count.
    QCOMPARE(yield->at(0), 100.0);
    QBarSet* pareto = BarSet(*form, "ParetoChart", "ParetoSet");
    QVERIFY(pareto);
    QCOMPARE(pareto->count(), 1);
    QCOMPARE(pareto->at(0), 1.0);
    QVERIFY(form->findChild<QLabel*>("Status")->text().startsWith("2 board runs"));
  }
};

QTEST_MAIN(RecordsWindowTest)
#include "records_window_test.moc"
