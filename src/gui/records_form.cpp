#include "gui/records_form.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <set>

#include "gui/line_views_form.h"
#include "gui/qt_text.h"
#include "records/sqlite_db.h"

namespace {
// The days and failure reasons a chart can show legibly.
constexpr size_t kDaysShown = 31;
constexpr size_t kReasonsShown = 10;

QString ShortReason(const std::string& reason) {
  QString text = ToQt(reason).simplified();
  return text.size() > 28 ? text.left(26) + "…" : text;
}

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
  Variant = new QComboBox(this);
  Variant->setObjectName("Variant");
  RefreshButton = new QPushButton("&Refresh", this);
  RefreshButton->setObjectName("RefreshButton");
  LineViewsButton = new QPushButton("&Line views…", this);
  LineViewsButton->setObjectName("LineViewsButton");
  Status = new QLabel(this);
  Status->setObjectName("Status");
  YieldChart = MakeChartView(this, "YieldChart");
  ParetoChart = MakeChartView(this, "ParetoChart");

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Variant:", this));
  top->addWidget(Variant);
  top->addWidget(RefreshButton);
  top->addWidget(LineViewsButton);
  top->addWidget(Status, 1);
  auto* charts = new QHBoxLayout;
  charts->addWidget(YieldChart, 1);
  charts->addWidget(ParetoChart, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(charts, 1);
  resize(1280, 520);

  connect(RefreshButton, &QPushButton::clicked, this, [this] { Refresh(); });
  connect(LineViewsButton, &QPushButton::clicked, this, [this] {
    if (!lineViews_) lineViews_ = std::make_unique<TLineViewsForm>(recordsPath_, lineServer_);
    lineViews_->show();
    lineViews_->raise();
  });
  connect(Variant, &QComboBox::currentIndexChanged, this, [this] {
    ShowYield();
    ShowPareto();
  });
  Refresh();
}

TRecordsForm::~TRecordsForm() = default;

void TRecordsForm::Refresh() {
  std::string error;
  summary_.clear();
  pareto_.clear();
  auto db = SqliteDb::Open(recordsPath_, SqliteDb::Mode::ReadOnly, &error);
  if (db && Summary(*db, {}, &summary_, &error)) {
    if (!Pareto(*db, {}, &pareto_, &error)) summary_.clear();
  }
  int64_t runs = 0;
  for (const auto& r : summary_) runs += r.Runs;
  Status->setText(error.empty() ? QString("%1 board runs in %2").arg(runs).arg(ToQt(recordsPath_))
                                : "No records: " + ToQt(error));

  // The variants that have runs, keeping the operator's choice.
  const QString chosen = Variant->currentText();
  std::set<std::string> parts;
  for (const auto& r : summary_) parts.insert(r.PartNumber);
  QSignalBlocker block(Variant);
  Variant->clear();
  Variant->addItem("All variants");
  for (const auto& p : parts) Variant->addItem(ToQt(p));
  const int again = Variant->findText(chosen);
  Variant->setCurrentIndex(again > 0 ? again : 0);
  ShowYield();
  ShowPareto();
}

void TRecordsForm::ShowYield() {
  const std::string part = Variant->currentIndex() > 0 ? FromQt(Variant->currentText()) : "";
  std::vector<SummaryRow> days = YieldByDay(summary_, part);
  if (days.size() > kDaysShown) days.erase(days.begin(), days.end() - kDaysShown);

  auto* set = new QBarSet("First-pass yield %");
  set->setObjectName("YieldSet");
  QStringList labels;
  for (const auto& d : days) {
    // One decimal is what a yield is read to.
    set->append(d.FirstPassYield() < 0 ? 0.0 : std::round(d.FirstPassYield() * 10) / 10);
    labels << ToQt(d.Day.substr(5));  // "MM-DD"
  }
  auto* series = new QBarSeries;
  series->append(set);
  series->setLabelsVisible(true);
  series->setLabelsFormat("@value");
  series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);

  QChart* chart = YieldChart->chart();
  chart->removeAllSeries();
  for (QAbstractAxis* axis : chart->axes()) chart->removeAxis(axis);
  chart->setTitle("First-pass yield by day" + (part.empty() ? QString() : " — " + ToQt(part)));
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
  for (const auto& r : rows) total += r.Count;
  if (rows.size() > kReasonsShown) rows.resize(kReasonsShown);

  auto* counts = new QBarSet("Failures");
  counts->setObjectName("ParetoSet");
  auto* cumulative = new QLineSeries;
  cumulative->setName("Cumulative %");
  QStringList labels;
  int64_t running = 0;
  int64_t highest = 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    counts->append(static_cast<double>(rows[i].Count));
    running += rows[i].Count;
    cumulative->append(static_cast<double>(i), 100.0 * running / total);
    labels << ShortReason(rows[i].Reason);
    highest = std::max(highest, rows[i].Count);
  }
  auto* bars = new QBarSeries;
  bars->append(counts);

  QChart* chart = ParetoChart->chart();
  chart->removeAllSeries();
  for (QAbstractAxis* axis : chart->axes()) chart->removeAxis(axis);
  chart->setTitle("Failures by reason");
  chart->addSeries(bars);
  chart->addSeries(cumulative);
  auto* reasons = new QBarCategoryAxis;
  reasons->append(labels);
  reasons->setLabelsAngle(-30);
  QFont small = reasons->labelsFont();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  reasons->setLabelsFont(small);
  chart->addAxis(reasons, Qt::AlignBottom);
  bars->attachAxis(reasons);
  cumulative->attachAxis(reasons);
  auto* count = new QValueAxis;
  count->setRange(0, static_cast<double>(highest));
  count->setLabelFormat("%d");
  chart->addAxis(count, Qt::AlignLeft);
  bars->attachAxis(count);
  auto* percent = new QValueAxis;
  percent->setRange(0, 100);
  percent->setLabelFormat("%d%%");
  chart->addAxis(percent, Qt::AlignRight);
  cumulative->attachAxis(percent);
}
