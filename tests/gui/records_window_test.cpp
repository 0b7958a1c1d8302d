// Board runs through the real windows on the program's simulated bench
// leave their records, and the Records window from the Advanced area shows
// them: the first-pass yield by day and the failure Pareto.
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>
#include <QValueAxis>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "gui/line_views_form.h"
#include "gui/passed_form.h"
#include "gui/qt_text.h"
#include "gui/records_form.h"
#include "platform/utf8.h"
#include "records/record_schema.h"
#include "records/record_store.h"
#include "records/recorder/station_records.h"
#include "records/sqlite_db.h"
#include "support/temp_dir.h"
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
QAbstractSeries* ParetoBars(TRecordsForm& form) {
  auto* view = form.findChild<QChartView*>("ParetoChart");
  for (QAbstractSeries* series : view->chart()->series()) {
    if (qobject_cast<QBarSeries*>(series)) return series;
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

    // The count axis ticks at whole numbers only.
    auto* axis = form->findChild<QChartView*>("ParetoChart")
                     ->chart()
                     ->axes(Qt::Vertical, ParetoBars(*form))
                     .value(0);
    auto* counts = qobject_cast<QValueAxis*>(axis);
    QVERIFY(counts);
    QCOMPARE(counts->min(), 0.0);
    QVERIFY(counts->max() >= 1.0);
    const double step = (counts->max() - counts->min()) / (counts->tickCount() - 1);
    QVERIFY2(step >= 1.0 && step == std::floor(step), qPrintable(QString::number(step)));
    // The reason in full beside its bar, and when the bar is hovered.
    auto* table = form->findChild<QTableWidget*>("ParetoTable");
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QString("1"));
    QCOMPARE(table->item(0, 1)->text(), QString("No hopper"));
    QCOMPARE(table->item(0, 2)->text(), QString("1"));
    QCOMPARE(table->item(0, 3)->text(), QString("100.0%"));
    emit pareto->hovered(true, 0);
    QCOMPARE(form->findChild<QChartView*>("ParetoChart")->toolTip(),
             QString("No hopper\n1 failure, 100.0% of all failures"));
    emit pareto->hovered(false, 0);
    QVERIFY(form->findChild<QChartView*>("ParetoChart")->toolTip().isEmpty());
  }

  // "Line views…" opens with the Records window's "Include simulated
  // runs" and follows it while both are open.
  void lineViewsTakeTheSimulatedRunsTick() {
    TempDir dir;
    TRecordsForm form(dir.File("records.sqlite3"));
    form.show();
    auto* tick = form.findChild<QCheckBox*>("IncludeSimulated");
    QVERIFY(tick);
    tick->setChecked(true);
    QTest::mouseClick(form.findChild<QPushButton*>("LineViewsButton"), Qt::LeftButton);
    TLineViewsForm* views = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* v = qobject_cast<TLineViewsForm*>(w)) views = v;
    }
    QVERIFY(views && views->isVisible());
    auto* viewsTick = views->findChild<QCheckBox*>("IncludeSimulated");
    QVERIFY(viewsTick->isChecked());
    tick->setChecked(false);
    QVERIFY(!viewsTick->isChecked());
    views->close();
    tick->setChecked(true);
    QTest::mouseClick(form.findChild<QPushButton*>("LineViewsButton"), Qt::LeftButton);
    QVERIFY(views->isVisible());
    QVERIFY(viewsTick->isChecked());
    QTRY_VERIFY(views->Ready());
  }

  // Long reasons that begin alike stay apart: the whole reason, on one
  // line, with its count and share.
  // A records file in a folder named outside the system's code page (ü,
  // 张): the window opens it and names it in its own characters.
  void statusNamesAFolderOutsideTheCodePage() {
    TempDir dir;
    const std::string folder = dir.File(
        "Pr\xC3\xBC"
        "fplatz \xE5\xBC\xA0");
    std::error_code ec;
    QVERIFY(std::filesystem::create_directory(PathFromUtf8(folder), ec));
    const std::string path = folder + "/Zo\xC3\xAB.sqlite3";
    std::string error;
    {
      auto db = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
      QVERIFY2(db && MigrateRecords(*db, &error), error.c_str());
    }
    TRecordsForm form(path);
    const QString shown = form.findChild<QLabel*>("Status")->text();
    QCOMPARE(shown, "0 board runs in " + QString::fromUtf8(path.c_str()));
    QVERIFY(shown.contains(QStringView(u"Prüfplatz 张/Zoë.sqlite3")));
    // And back to the core's bytes, as a name read from a window is.
    QCOMPARE(FromQt(shown), "0 board runs in " + path);
  }

  void paretoTipTellsReasonCountAndShare_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("tip");
    QTest::newRow("one of one") << "No hopper\r\n"
                                << qint64(1) << qint64(1)
                                << "No hopper\n1 failure, 100.0% of all failures";
    QTest::newRow("long, broken over lines")
        << "Kelpa board fails to run\r\nCheck the leads\r\n"
        << qint64(3) << qint64(8)
        << "Kelpa board fails to run Check the leads\n3 failures, 37.5% of all failures";
    QTest::newRow("alike start, other end")
        << "Kelpa board failed self test\r\n"
        << qint64(2) << qint64(3)
        << "Kelpa board failed self test\n2 failures, 66.7% of all failures";
  }
  void paretoTipTellsReasonCountAndShare() {
    QFETCH(QString, reason);
    QFETCH(qint64, count);
    QFETCH(qint64, total);
    QFETCH(QString, tip);
    QCOMPARE(TRecordsForm::ParetoTip({reason.toStdString(), count}, total), tip);
  }
};

QTEST_MAIN(RecordsWindowTest)
#include "records_window_test.moc"
