/*
 * Draws the station's stored board runs as a yield-by-day bar chart and a ranked failure chart
 * with a table below it. Refresh reads the record file into summary_ and pareto_, and ShowYield
 * and ShowPareto draw from those copies, so choosing another variant redraws without opening the
 * file. Both drawing methods clear the chart's old series and axes before adding new ones.
 * Reprinting a label is a separate path: it reads the newest runs itself and hands the chosen one
 * to the callback given to SetLabelPrinter.
 */
#include "gui/records_form.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <set>

#include "gui/chart_reset.h"
#include "gui/line_views_form.h"
#include "gui/qt_text.h"
#include "gui/screen_fit.h"
#include "gui/variant_choice.h"
#include "records/record_queries.h"
#include "records/sqlite_db.h"

namespace {
// The days and failure reasons a chart can show legibly.
constexpr size_t kDaysShown = 31;
constexpr size_t kReasonsShown = 10;

// A failure reason on one line, as the operator read it (its line breaks
// become spaces).
QString ReasonText(const std::string& reason) { return ToQt(reason).simplified(); }

// One decimal, so 3 of 8 reads "37.5%"; a total of 0 reads "0.0%" instead of dividing by zero.
QString ShareText(int64_t count, int64_t total) {
  return QString::number(total > 0 ? 100.0 * static_cast<double>(count) / total : 0.0, 'f', 1) +
         "%";
}

// A count axis from 0 whose every tick is a whole number: a step of 1, 2
// or 5 times a power of ten, at most ten steps, the top a whole step at or
// above the highest count.
void SetWholeNumberTicks(QValueAxis* axis, int64_t highest) {
  int64_t step = 1;
  // Tries 1, 2, 5, 10, 20, 50 and so on until ten steps reach the highest count. The break leaves
  // just the inner loop, but the outer condition is then false as well. For 37, steps of 1 and 2
  // reach 10 and 20, and 5 reaches 50, so the step is 5.
  for (int64_t scale = 1; highest > 10 * step; scale *= 10) {
    for (int64_t m : {1, 2, 5}) {
      step = m * scale;
      if (highest <= 10 * step) break;
    }
  }
  // Rounds up to whole steps: 37 with a step of 5 gives 8 steps, an axis from 0 to 40 and 9 ticks,
  // since both ends carry one. At least one step is kept, because a highest count of 0 would
  // otherwise give an axis of no length.
  const int64_t steps = std::max<int64_t>(1, (highest + step - 1) / step);
  axis->setRange(0, static_cast<double>(steps * step));
  axis->setTickCount(static_cast<int>(steps) + 1);
  axis->setMinorTickCount(0);
  axis->setLabelFormat("%d");
}

QTableWidgetItem* MakeCell(const QString& text, Qt::Alignment align) {
  auto* cell = new QTableWidgetItem(text);
  cell->setTextAlignment(align | Qt::AlignVCenter);
  // Enabled alone, without the selectable and editable flags, so a cell shows its text and tooltip
  // but takes no input.
  cell->setFlags(Qt::ItemIsEnabled);
  return cell;
}

// The view takes ownership of the new chart, and the parent owns the view, so callers delete
// neither.
QChartView* MakeChartView(QWidget* parent, const char* name) {
  auto* view = new QChartView(new QChart, parent);
  view->setObjectName(name);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(480, 300);
  return view;
}
}  // namespace

TRecordsForm::TRecordsForm(std::string recordsPath, QWidget* parent)
    : QWidget(parent, Qt::Window), recordsPath_(std::move(recordsPath)) {
  setObjectName("RecordsForm");
  setWindowTitle("Records");
  setAttribute(Qt::WA_QuitOnClose, false);  // the station window ends the program
  KeepOnScreen(this);
  Variant = new QComboBox(this);
  Variant->setObjectName("Variant");
  RefreshButton = new QPushButton("&Refresh", this);
  RefreshButton->setObjectName("RefreshButton");
  LineViewsButton = new QPushButton("&Line views…", this);
  LineViewsButton->setObjectName("LineViewsButton");
  ReprintLabelButton = new QPushButton("Re&print label…", this);
  ReprintLabelButton->setObjectName("ReprintLabelButton");
  // Stays hidden until SetLabelPrinter supplies something to print with.
  ReprintLabelButton->hide();
  IncludeSimulated = new QCheckBox("Include &simulated runs", this);
  IncludeSimulated->setObjectName("IncludeSimulated");
  Status = new QLabel(this);
  Status->setObjectName("Status");
  YieldChart = MakeChartView(this, "YieldChart");
  ParetoChart = MakeChartView(this, "ParetoChart");
  ParetoChart->setMinimumSize(300, 220);
  // The reasons in full beside their bars, which are numbered by rank.
  ParetoTable = new QTableWidget(0, 4, this);
  ParetoTable->setObjectName("ParetoTable");
  ParetoTable->setHorizontalHeaderLabels({"#", "Reason", "Count", "Share"});
  ParetoTable->verticalHeader()->hide();
  ParetoTable->setWordWrap(true);
  ParetoTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ParetoTable->setSelectionMode(QAbstractItemView::NoSelection);
  QHeaderView* header = ParetoTable->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Must follow the call for all sections, which would otherwise set the reason column back to its
  // content width. The reason column takes the spare width and wraps, and the rows grow to fit.
  header->setSectionResizeMode(1, QHeaderView::Stretch);
  ParetoTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Variant:", this));
  top->addWidget(Variant);
  top->addWidget(IncludeSimulated);
  top->addWidget(RefreshButton);
  top->addWidget(LineViewsButton);
  top->addWidget(ReprintLabelButton);
  top->addWidget(Status, 1);
  auto* charts = new QHBoxLayout;
  charts->addWidget(YieldChart, 1);
  auto* pareto = new QVBoxLayout;
  pareto->addWidget(ParetoChart, 3);
  pareto->addWidget(ParetoTable, 2);
  charts->addLayout(pareto, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(charts, 1);
  resize(1280, 520);

  connect(RefreshButton, &QPushButton::clicked, this, [this] { Refresh(); });
  connect(ReprintLabelButton, &QPushButton::clicked, this, [this] { ChooseRunToReprint(); });
  // The line views take this window's "Include simulated runs" as they
  // open, and follow it while it changes.
  connect(LineViewsButton, &QPushButton::clicked, this, [this] {
    const bool simulated = IncludeSimulated->isChecked();
    if (!lineViews_) {
      // Built on the first click and kept, so the line server must be set before then; a later
      // SetLineServer does not reach a window that already exists.
      lineViews_ = std::make_unique<TLineViewsForm>(recordsPath_, lineServer_, simulated);
    } else {
      lineViews_->SetIncludeSimulated(simulated);
    }
    lineViews_->show();
    lineViews_->raise();
  });
  connect(IncludeSimulated, &QCheckBox::toggled, this, [this](bool simulated) {
    Refresh();
    if (lineViews_) lineViews_->SetIncludeSimulated(simulated);
  });
  connect(Variant, &QComboBox::currentIndexChanged, this, [this] {
    ShowYield();
    ShowPareto();
  });
  // Comes last because it fills the variant list, the status and both charts, which must all exist
  // by now.
  Refresh();
}

// Defined here, where TLineViewsForm is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
TRecordsForm::~TRecordsForm() = default;

void TRecordsForm::Refresh() {
  std::string error;
  // Emptied before the file is opened, so a failed read leaves empty charts beside the error
  // instead of old figures that look current.
  summary_.clear();
  pareto_.clear();
  auto db = SqliteDb::Open(recordsPath_, SqliteDb::Mode::ReadOnly, &error);
  RecordFilter filter;
  filter.IncludeSimulated = IncludeSimulated->isChecked();
  if (db && Summary(*db, filter, &summary_, &error)) {
    // When the failures cannot be read the yield is dropped too, so the charts do not show one
    // half of a failed read.
    if (!Pareto(*db, filter, &pareto_, &error)) summary_.clear();
  }
  int64_t runs = 0;
  for (const auto& r : summary_) runs += r.Runs;
  Status->setText(error.empty() ? QString("%1 board runs in %2").arg(runs).arg(ToQt(recordsPath_))
                                : "No records: " + ToQt(error));

  // The variants that have runs.
  std::set<std::string> parts;
  for (const auto& r : summary_) parts.insert(r.PartNumber);
  ShowVariants(Variant, parts);
  ShowYield();
  ShowPareto();
}

void TRecordsForm::ShowYield() {
  // The first entry, or no selection at all, gives an empty part number, and the title then names
  // no variant. Only later entries are taken as part numbers.
  const std::string part = Variant->currentIndex() > 0 ? FromQt(Variant->currentText()) : "";
  std::vector<SummaryRow> days = YieldByDay(summary_, part);
  // Drops days from the front, which relies on YieldByDay returning the oldest first: of 40 days
  // the first 9 go and 31 stay.
  if (days.size() > kDaysShown) days.erase(days.begin(), days.end() - kDaysShown);

  auto* set = new QBarSet("First-pass yield %");
  set->setObjectName("YieldSet");
  QStringList labels;
  for (const auto& d : days) {
    // One decimal is what a yield is read to.
    set->append(d.FirstPassYield() < 0 ? 0.0 : std::round(d.FirstPassYield() * 10) / 10);
    // Cuts the year and its dash, so "2031-04-09" becomes "04-09". A Day shorter than five
    // characters would make substr throw.
    labels << ToQt(d.Day.substr(5));  // "MM-DD"
  }
  auto* series = new QBarSeries;
  series->append(set);
  series->setLabelsVisible(true);
  series->setLabelsFormat("@value");
  series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);

  QChart* chart = YieldChart->chart();
  RemoveSeriesAndAxes(chart);
  chart->setTitle("First-pass yield by day" + (part.empty() ? QString() : " — " + ToQt(part)));
  // The order matters: a series and an axis must both belong to the chart before attachAxis can
  // join them.
  chart->addSeries(series);
  auto* dayAxis = new QBarCategoryAxis;
  dayAxis->append(labels);
  chart->addAxis(dayAxis, Qt::AlignBottom);
  series->attachAxis(dayAxis);
  auto* percent = new QValueAxis;
  percent->setRange(0, 100);
  percent->setLabelFormat("%d%%");
  chart->addAxis(percent, Qt::AlignLeft);
  series->attachAxis(percent);
  chart->legend()->hide();
}

void TRecordsForm::ShowPareto() {
  std::vector<ParetoRow> rows = pareto_;
  int64_t total = 0;
  // Summed before the list is cut to the reasons shown, so shares are of all failures. With more
  // than ten reasons the cumulative line therefore ends below 100%.
  for (const auto& r : rows) total += r.Count;
  if (rows.size() > kReasonsShown) rows.resize(kReasonsShown);

  auto* counts = new QBarSet("Failures");
  counts->setObjectName("ParetoSet");
  ParetoTable->setRowCount(static_cast<int>(rows.size()));
  auto* cumulative = new QLineSeries;
  cumulative->setName("Cumulative %");
  QStringList labels;
  int64_t running = 0;
  // Starts at 1 so the count axis has a usable range when there are no failures.
  int64_t highest = 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    counts->append(static_cast<double>(rows[i].Count));
    running += rows[i].Count;
    // Counts of 6, 3 and 1 give points at 60, 90 and 100. The x value is the bar's index, which
    // puts each point over the middle of its category. With no rows the loop does not run, so a
    // total of 0 is not divided by.
    cumulative->append(static_cast<double>(i), 100.0 * running / total);
    const QString rank = QString::number(i + 1);
    labels << rank;
    highest = std::max(highest, rows[i].Count);
    const int row = static_cast<int>(i);
    const QString reason = ReasonText(rows[i].Reason);
    // The table owns its cells, and setItem deletes the one it replaces, so redrawing does not
    // pile up old items.
    ParetoTable->setItem(row, 0, MakeCell(rank, Qt::AlignRight));
    ParetoTable->setItem(row, 1, MakeCell(reason, Qt::AlignLeft));
    ParetoTable->item(row, 1)->setToolTip(reason);
    ParetoTable->setItem(row, 2, MakeCell(QString::number(rows[i].Count), Qt::AlignRight));
    ParetoTable->setItem(row, 3, MakeCell(ShareText(rows[i].Count, total), Qt::AlignRight));
  }
  auto* bars = new QBarSeries;
  bars->append(counts);
  // Hovering a bar tells its reason, count and share of all failures.
  connect(counts, &QBarSet::hovered, this, [this, rows, total](bool on, int index) {
    // The handler holds its own copy of the shortened list, so an index always refers to the bars
    // it was drawn with, even after pareto_ is read again. Leaving a bar gives an empty tip, which
    // hides the one on show.
    const bool known = on && index >= 0 && static_cast<size_t>(index) < rows.size();
    const QString tip = known ? ParetoTip(rows[static_cast<size_t>(index)], total) : QString();
    ParetoChart->setToolTip(tip);
    if (tip.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(QCursor::pos(), tip, ParetoChart);
    }
  });

  QChart* chart = ParetoChart->chart();
  RemoveSeriesAndAxes(chart);
  chart->setTitle("Failures by reason");
  chart->addSeries(bars);
  chart->addSeries(cumulative);
  auto* reasons = new QBarCategoryAxis;
  reasons->append(labels);
  chart->addAxis(reasons, Qt::AlignBottom);
  bars->attachAxis(reasons);
  cumulative->attachAxis(reasons);
  auto* count = new QValueAxis;
  count->setObjectName("ParetoCountAxis");
  SetWholeNumberTicks(count, highest);
  chart->addAxis(count, Qt::AlignLeft);
  bars->attachAxis(count);
  auto* percent = new QValueAxis;
  // Fixed at 0 to 100 on the right-hand side, so the cumulative line is read apart from the counts
  // on the left.
  percent->setRange(0, 100);
  percent->setLabelFormat("%d%%");
  chart->addAxis(percent, Qt::AlignRight);
  cumulative->attachAxis(percent);
}

QString TRecordsForm::ParetoTip(const ParetoRow& row, int64_t total) {
  return ReasonText(row.Reason) + "\n" + QString::number(row.Count) +
         (row.Count == 1 ? " failure, " : " failures, ") + ShareText(row.Count, total) +
         " of all failures";
}

void TRecordsForm::SetLabelPrinter(std::function<void(const RunRecord&)> print) {
  printLabel_ = std::move(print);
  // An empty function hides the button again.
  ReprintLabelButton->setVisible(static_cast<bool>(printLabel_));
}

QString TRecordsForm::RunChoiceText(const RunRecord& run) {
  const auto serial = run.SerialNo();
  // An end time of "2031-04-09T14:25:07" shows as "2031-04-09 14:25", and serial number 1234 as
  // "001234". The first eight characters of the run's id help tell apart runs that otherwise read
  // the same.
  return QString("%1  %2  %3  %4  run %5")
      .arg(ToQt(run.EndedAt.substr(0, 16)).replace('T', ' '))
      .arg(serial ? QString::asprintf("%06d", *serial) : QString("no number"))
      .arg(ToQt(run.PartNumber))
      .arg(ToQt(run.Verdict))
      .arg(ToQt(run.Id.substr(0, 8)));
}

void TRecordsForm::ChooseRunToReprint() {
  std::string error;
  std::vector<RunRecord> runs;
  auto db = SqliteDb::Open(recordsPath_, SqliteDb::Mode::ReadOnly, &error);
  // Reads the file afresh, so runs added since the last Refresh can be chosen too.
  if (!db || !RecentRuns(*db, kReprintChoices, &runs, &error)) {
    Status->setText(ToQt(error));
    return;
  }
  if (runs.empty()) {
    Status->setText("No board run with a label yet");
    return;
  }
  QStringList items;
  for (const RunRecord& run : runs) items << RunChoiceText(run);
  bool chosen = false;
  const QString item =
      QInputDialog::getItem(this, "Reprint label", "Board run:", items, 0, false, &chosen);
  // The dialog returns only the chosen text, so its position in items leads back to the run; items
  // and runs must keep the same order. Cancelling leaves chosen false and prints nothing.
  const qsizetype index = items.indexOf(item);
  if (chosen && index >= 0 && printLabel_) printLabel_(runs[static_cast<size_t>(index)]);
}
