/*
 * Reads test records through a loader and draws them as charts of yield, fail fraction, board time
 * and time per row. Refresh starts a read with the present source and filter and sets the Poll
 * timer going; TakeResult collects the result, keeps it in views_, refills the filter boxes and
 * redraws the charts. The Show methods draw from views_ alone, so they can run again without a
 * read. A change made during a read is remembered in refreshAgain_ and leads to one more read
 * afterwards.
 */
#include "gui/line_views_form.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <map>

#include "gui/chart_reset.h"
#include "gui/qt_text.h"
#include "gui/variant_choice.h"

namespace {
// What a chart shows legibly at 1280x1024.
constexpr size_t kDaysShown = 31;
constexpr size_t kRowsShown = 12;

// The view takes ownership of the new QChart, and the parent owns the view. The chart object stays
// the same for the life of the view; only its contents are replaced.
QChartView* MakeChartView(QWidget* parent, const char* name) {
  auto* view = new QChartView(new QChart, parent);
  view->setObjectName(name);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(560, 380);
  return view;
}

// Every redraw starts here. The old series and axes are deleted, so no pointer to them may be kept
// from one drawing to the next.
QChart* Cleared(QChartView* view, const QString& title) {
  QChart* chart = view->chart();
  RemoveSeriesAndAxes(chart);
  chart->setTitle(title);
  QFont font = chart->titleFont();
  font.setPointSizeF(font.pointSizeF() * 1.2);
  font.setBold(true);
  chart->setTitleFont(font);
  return chart;
}

// Rounds for the bar labels: 97.347 becomes 973.47, then 973, then 97.3.
double OneDecimal(double value) { return std::round(value * 10) / 10; }

// The values on this axis are percentages already, not fractions: callers multiply by 100 first.
// The doubled sign in the format prints one percent sign.
QValueAxis* PercentAxis(double top = 100) {
  auto* axis = new QValueAxis;
  axis->setRange(0, top);
  axis->setLabelFormat("%d%%");
  return axis;
}

// Seconds from 0 to a little past the slowest time, at whole seconds.
QValueAxis* SecondsAxis(double slowest) {
  auto* axis = new QValueAxis;
  // A slowest time of 42 s gives ceil(46.2) = 47 before applyNiceNumbers picks round ticks.
  // Callers start their maximum at 1, so the range has a length even without data.
  axis->setRange(0, std::ceil(slowest * 1.1));
  axis->applyNiceNumbers();
  axis->setLabelFormat("%d s");
  return axis;
}

// QBarCategoryAxis drops a label it already holds, and bars are placed by index, so labels must
// differ or the later ones move away from their bars.
QBarCategoryAxis* Categories(const QStringList& labels) {
  auto* axis = new QBarCategoryAxis;
  axis->append(labels);
  return axis;
}

// A day bound: at its earliest, shown as "any", it does not restrict.
QDateEdit* DayBound(QWidget* parent, const char* name) {
  auto* edit = new QDateEdit(parent);
  edit->setObjectName(name);
  edit->setCalendarPopup(true);
  edit->setDisplayFormat("yyyy-MM-dd");
  // The minimum date doubles as the mark for no bound: the special text replaces it on screen, and
  // DayOf turns it into an empty string.
  edit->setMinimumDate(QDate(2000, 1, 1));
  edit->setSpecialValueText("any");
  edit->setDate(edit->minimumDate());
  return edit;
}

// Gives the filter's form of a bound: 5 March 2024 becomes "2024-03-05", and "any" becomes empty.
// The first of January 2000 therefore cannot be used as a real bound.
std::string DayOf(const QDateEdit* edit) {
  return edit->date() == edit->minimumDate() ? "" : FromQt(edit->date().toString(Qt::ISODate));
}

// The chosen name, or empty for the first entry ("All ...").
std::string Chosen(const QComboBox* box) {
  // Index -1, a box with nothing selected, counts as no choice too. The visible text is compared
  // with the names in the records, so entries must show those names unchanged.
  return box->currentIndex() > 0 ? FromQt(box->currentText()) : "";
}

// The series has no owner until the caller adds it to a chart, which then deletes it at the next
// redraw.
QLineSeries* Line(const QString& name, QColor colour, Qt::PenStyle style) {
  auto* line = new QLineSeries;
  line->setName(name);
  QPen pen(colour);
  pen.setWidth(2);
  pen.setStyle(style);
  line->setPen(pen);
  return line;
}
}  // namespace

TLineViewsForm::TLineViewsForm(std::string recordsPath, std::string lineServer,
                               bool includeSimulated, QWidget* parent)
    : QWidget(parent, Qt::Window),
      recordsPath_(std::move(recordsPath)),
      lineServer_(std::move(lineServer)) {
  setObjectName("LineViewsForm");
  setWindowTitle("Line views");
  Source = new QComboBox(this);
  Source->setObjectName("Source");
  Source->addItem("this station");
  // Only a station that forwards its records knows a line server.
  if (!lineServer_.empty()) Source->addItem("the line");
  // Without a server the box holds a single entry, so index 1, which Refresh and TakeResult take
  // to mean the line, cannot be chosen.
  Source->setEnabled(!lineServer_.empty());
  Variant = new QComboBox(this);
  Variant->setObjectName("Variant");
  Variant->addItem("All variants");
  StationChoice = new QComboBox(this);
  StationChoice->setObjectName("Station");
  StationChoice->addItem("All stations");
  Operator = new QComboBox(this);
  Operator->setObjectName("Operator");
  Operator->addItem("All operators");
  FromDay = DayBound(this, "FromDay");
  ToDay = DayBound(this, "ToDay");
  IncludeSimulated = new QCheckBox("Include &simulated runs", this);
  IncludeSimulated->setObjectName("IncludeSimulated");
  IncludeSimulated->setChecked(includeSimulated);
  RefreshButton = new QPushButton("&Refresh", this);
  RefreshButton->setObjectName("RefreshButton");
  Status = new QLabel(this);
  Status->setObjectName("Status");
  Views = new QTabWidget(this);
  Views->setObjectName("Views");
  YieldChart = MakeChartView(this, "YieldChart");
  PChartView = MakeChartView(this, "PChartView");
  StationYieldChart = MakeChartView(this, "StationYieldChart");
  StationTimeChart = MakeChartView(this, "StationTimeChart");
  RowTimeChart = MakeChartView(this, "RowTimeChart");
  Views->addTab(YieldChart, "&Yield");
  Views->addTab(PChartView, "&P-chart");
  auto* stations = new QWidget(this);
  stations->setObjectName("StationsView");
  SideBySide = new QComboBox(stations);
  SideBySide->setObjectName("SideBySide");
  SideBySide->addItems({"Stations", "Operators"});
  auto* pick = new QHBoxLayout;
  pick->addWidget(new QLabel("Side by side:", stations));
  pick->addWidget(SideBySide);
  pick->addStretch(1);
  auto* charts = new QHBoxLayout;
  charts->addWidget(StationYieldChart, 1);
  charts->addWidget(StationTimeChart, 1);
  auto* side = new QVBoxLayout(stations);
  side->addLayout(pick);
  side->addLayout(charts, 1);
  Views->addTab(stations, "&Stations");
  Views->addTab(RowTimeChart, "&Time per row");

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Records of:", this));
  top->addWidget(Source);
  top->addWidget(IncludeSimulated);
  top->addWidget(RefreshButton);
  top->addWidget(Status, 1);
  auto* filters = new QHBoxLayout;
  // The list's type is spelt out because nested braces have none to deduce, and because combo
  // boxes and date edits share only the QWidget base.
  for (const auto& [label, field] :
       std::initializer_list<std::pair<const char*, QWidget*>>{{"Variant:", Variant},
                                                               {"Station:", StationChoice},
                                                               {"Operator:", Operator},
                                                               {"From:", FromDay},
                                                               {"To:", ToDay}}) {
    filters->addWidget(new QLabel(label, this));
    filters->addWidget(field);
  }
  filters->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(filters);
  layout->addWidget(Views, 1);
  resize(1260, 940);

  // Repeats every 100 ms, but only while a read is under way: Refresh starts it and TakeResult
  // stops it once a result has come.
  Poll = new QTimer(this);
  Poll->setInterval(100);
  // Signals are connected after the controls have their first entries and dates. A combo box
  // reports an index change when its first item is added, and each such report would ask for a
  // read.
  connect(Poll, &QTimer::timeout, this, [this] { TakeResult(); });
  connect(RefreshButton, &QPushButton::clicked, this, [this] { Refresh(); });
  connect(Source, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
  connect(IncludeSimulated, &QCheckBox::toggled, this, [this] { Refresh(); });
  for (QComboBox* box : {Variant, StationChoice, Operator})
    connect(box, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
  for (QDateEdit* edit : {FromDay, ToDay})
    connect(edit, &QDateEdit::dateChanged, this, [this] { Refresh(); });
  // Both groupings come with every result, so switching between stations and operators redraws
  // from views_ and reads nothing.
  connect(SideBySide, &QComboBox::currentIndexChanged, this, [this] { ShowStations(); });
  Refresh();
}

// The check box signals only a real change, so setting the value it already has starts no read.
void TLineViewsForm::SetIncludeSimulated(bool include) { IncludeSimulated->setChecked(include); }

// The charts keep the previous result until TakeResult replaces it. An empty server name in the
// call to the loader stands for this station's own records.
void TLineViewsForm::Refresh() {
  const bool line = Source->currentIndex() == 1;
  // One read at a time; a choice made meanwhile is read when it ends.
  if (!loader_.Start(recordsPath_, line ? lineServer_ : std::string(), Filter())) {
    // A flag, not a queue: three changes during one read cause one further read, which uses the
    // filter as it stands then.
    refreshAgain_ = true;
    return;
  }
  Status->setText(line ? "Reading the line's records…" : "Reading this station's records…");
  Poll->start();
}

// An empty text field means no restriction. The boxes are read afresh on each call, which lets
// TakeResult compare the filter before and after it refills them.
LineFilter TLineViewsForm::Filter() const {
  LineFilter filter;
  filter.PartNumber = Chosen(Variant);
  filter.Station = Chosen(StationChoice);
  filter.Operator = Chosen(Operator);
  filter.FromDay = DayOf(FromDay);
  filter.ToDay = DayOf(ToDay);
  filter.IncludeSimulated = IncludeSimulated->isChecked();
  return filter;
}

// Called by each tick of Poll, and does nothing until the loader has a result to hand over.
void TLineViewsForm::TakeResult() {
  auto result = loader_.Take();
  if (!result) return;
  Poll->stop();
  const bool line = Source->currentIndex() == 1;
  if (result->Ok) {
    views_ = std::move(result->Views);
    int64_t boards = 0;
    for (const auto& y : views_.Yield) boards += y.Boards;
    Status->setText(
        QString("%1 boards first tested, %2").arg(boards).arg(line ? "the line" : "this station"));
  } else {
    // Emptied so that the charts go blank under the error text instead of showing the earlier
    // result. The filter boxes keep their entries and choices.
    views_ = {};
    Status->setText(
        (line ? "The line's records cannot be read: " : "This station's records cannot be read: ") +
        ToQt(result->Error));
  }
  if (result->Ok) {
    // Every variant, station and operator there is, whatever is chosen. A
    // choice the records do not have (the other source's station) falls
    // back to all, and those are read next.
    const LineFilter before = Filter();
    ShowVariants(Variant, views_.Choices.Variants);
    ShowChoices(StationChoice, "All stations", views_.Choices.Stations);
    ShowChoices(Operator, "All operators", views_.Choices.Operators);
    // If station "B" was chosen and the new list lacks it, Station goes from "B" to empty here,
    // and the difference asks for another read. The days and the simulated box are not compared
    // because refilling leaves them alone.
    const LineFilter after = Filter();
    if (before.PartNumber != after.PartNumber || before.Station != after.Station ||
        before.Operator != after.Operator)
      refreshAgain_ = true;
  }
  ShowAll();
  if (refreshAgain_) {
    // Cleared before the call, since Refresh sets it again when the loader declines; clearing it
    // afterwards would lose that request.
    refreshAgain_ = false;
    Refresh();
  }
}

void TLineViewsForm::ShowAll() {
  ShowYield();
  ShowPChart();
  ShowStations();
  ShowRows();
}

// Adds up the counts of a day before taking percentages. Two variants with 9 of 10 and 10 of 30
// first passes give 19 of 40, not the mean of the two yields.
void TLineViewsForm::ShowYield() {
  const std::string part = Chosen(Variant);
  // Keys are day texts with the year first, so the map's order is date order and erasing from its
  // beginning drops the earliest days.
  std::map<std::string, LineYieldRow> days;
  for (const auto& y : views_.Yield) {
    if (!part.empty() && y.PartNumber != part) continue;
    LineYieldRow& d = days[y.Day];
    d.Boards += y.Boards;
    d.FirstPass += y.FirstPass;
    d.FinalPass += y.FinalPass;
  }
  while (days.size() > kDaysShown) days.erase(days.begin());
  auto* first = new QBarSet("First-pass yield %");
  first->setObjectName("FirstPassSet");
  auto* final = new QBarSet("Final yield %");
  final->setObjectName("FinalSet");
  QStringList labels;
  for (const auto& [day, d] : days) {
    // Both sets get one value per day, in step with labels, because bars and categories are
    // matched by index. A negative percentage is drawn as 0.
    first->append(OneDecimal(std::max(0.0, PercentOf(d.FirstPass, d.Boards))));
    final->append(OneDecimal(std::max(0.0, PercentOf(d.FinalPass, d.Boards))));
    labels << ToQt(day.substr(5));  // "MM-DD"
  }
  auto* series = new QBarSeries;
  series->append(first);
  series->append(final);
  QChart* chart = Cleared(YieldChart, "Yield by day: first pass and final (the gap is rework)" +
                                          (part.empty() ? QString() : " — " + ToQt(part)));
  // The series and an axis must both belong to the chart before attachAxis can join them. The
  // chart owns them from then on.
  chart->addSeries(series);
  auto* dayAxis = Categories(labels);
  chart->addAxis(dayAxis, Qt::AlignBottom);
  series->attachAxis(dayAxis);
  auto* percent = PercentAxis();
  chart->addAxis(percent, Qt::AlignLeft);
  series->attachAxis(percent);
  chart->legend()->setAlignment(Qt::AlignBottom);
}

void TLineViewsForm::ShowPChart() {
  // A p-chart is of one variant: the chosen one, else the first with days.
  const std::string part = Chosen(Variant);
  // Points into views_.Charts, so it holds only while views_ is left unchanged. When nothing
  // matches, the empty PChart stands in and the axes are drawn without points.
  const PChart* shown = nullptr;
  for (const auto& c : views_.Charts)
    if (!shown && (part.empty() || c.PartNumber == part)) shown = &c;
  PChart empty;
  const PChart& c = shown ? *shown : empty;
  // With 40 days, skip is 9: the tenth day is drawn at x = 0 and the last at x = 30.
  const size_t skip = c.Days.size() > kDaysShown ? c.Days.size() - kDaysShown : 0;
  auto* fraction = Line("Fail fraction of first tests %", QColor(31, 119, 180), Qt::SolidLine);
  fraction->setPointsVisible(true);
  auto* upper = Line("3-sigma limits", QColor(214, 39, 40), Qt::DashLine);
  // Nameless because its legend entry is hidden below; the upper line's entry speaks for both
  // limits.
  auto* lower = Line("", QColor(214, 39, 40), Qt::DashLine);
  auto* centre = Line("Centre line", QColor(44, 160, 44), Qt::SolidLine);
  auto* out = new QScatterSeries;
  out->setName("Out of limits");
  out->setObjectName("OutOfLimits");
  out->setColor(QColor(214, 39, 40));
  out->setMarkerSize(14);
  QStringList labels;
  double top = 0;
  for (size_t i = skip; i < c.Days.size(); ++i) {
    const auto& d = c.Days[i];
    const double x = static_cast<double>(i - skip);
    // Limits step with each day's number tested: drawn as a step per day.
    for (double edge : {x - 0.5, x + 0.5}) {
      // The day at x = 2 gets points at 1.5 and 2.5. The next day begins at 2.5 too, so a changed
      // limit shows as a vertical step between them.
      upper->append(edge, 100 * d.Upper);
      lower->append(edge, 100 * d.Lower);
      centre->append(edge, 100 * c.Centre);
    }
    fraction->append(x, 100 * d.Fraction);
    // An outlying day is in both series: the line stays unbroken and the larger marker lies on the
    // same point.
    if (d.Out) out->append(x, 100 * d.Fraction);
    top = std::max({top, d.Upper, d.Fraction});
    labels << ToQt(d.Day.substr(5));
  }
  QString title = "P-chart of first tests";
  if (shown) {
    title += " — " + ToQt(c.PartNumber) +
             (c.Laney ? QString(" (Laney p′, σz %1)").arg(c.SigmaZ, 0, 'f', 2) : QString());
  }
  QChart* chart = Cleared(PChartView, title);
  auto* dayAxis = Categories(labels);
  chart->addAxis(dayAxis, Qt::AlignBottom);
  // Adds a tenth, rounds up to a multiple of 5 and adds 5 more: a top of 0.12 gives 13.2, then 15,
  // then 20. With no data the axis still reaches 5, and it is capped at 100.
  auto* percent = PercentAxis(std::min(100.0, std::ceil(top * 110 / 5) * 5 + 5));
  percent->applyNiceNumbers();
  chart->addAxis(percent, Qt::AlignLeft);
  for (QAbstractSeries* s :
       std::initializer_list<QAbstractSeries*>{upper, lower, centre, fraction, out}) {
    chart->addSeries(s);
    s->attachAxis(dayAxis);
    s->attachAxis(percent);
  }
  // Lines over a category axis: x is the day's index.
  dayAxis->setRange(labels.isEmpty() ? QString() : labels.first(),
                    labels.isEmpty() ? QString() : labels.last());
  chart->legend()->setAlignment(Qt::AlignBottom);
  // Markers exist only for series already in the chart, so this has to follow the loop that adds
  // them.
  for (QLegendMarker* m : chart->legend()->markers(lower)) m->setVisible(false);
}

// Fills the yield chart and the time chart from the same rows in one pass, so both show the same
// names in the same order.
void TLineViewsForm::ShowStations() {
  auto* yield = new QBarSet("First-pass yield %");
  yield->setObjectName("StationYieldSet");
  auto* median = new QBarSet("Median board time (s)");
  median->setObjectName("StationMedianSet");
  auto* p95 = new QBarSet("95th percentile (s)");
  p95->setObjectName("StationP95Set");
  const bool operators = SideBySide->currentIndex() == 1;
  QStringList labels;
  double slowest = 1;
  for (const auto& s : operators ? views_.Operators : views_.Stations) {
    // Runs recorded without an operator's account share one bar.
    labels << (s.Name.empty() ? QString("(none)") : ToQt(s.Name));
    yield->append(OneDecimal(std::max(0.0, PercentOf(s.FirstPasses, s.FirstTests))));
    // Milliseconds become seconds with one decimal: 84260 is drawn as 84.3. Negative times count
    // as 0.
    median->append(OneDecimal(std::max<int64_t>(0, s.MedianMs) / 1000.0));
    p95->append(OneDecimal(std::max<int64_t>(0, s.P95Ms) / 1000.0));
    slowest = std::max(slowest, s.P95Ms / 1000.0);
  }
  auto* yields = new QBarSeries;
  yields->append(yield);
  yields->setLabelsVisible(true);
  yields->setLabelsFormat("@value");
  const QString by = operators ? "operator" : "station";
  QChart* chart = Cleared(StationYieldChart, "First-pass yield by " + by);
  chart->addSeries(yields);
  auto* names = Categories(labels);
  chart->addAxis(names, Qt::AlignBottom);
  yields->attachAxis(names);
  auto* percent = PercentAxis();
  chart->addAxis(percent, Qt::AlignLeft);
  yields->attachAxis(percent);
  chart->legend()->hide();

  auto* times = new QBarSeries;
  times->append(median);
  times->append(p95);
  QChart* timeChart = Cleared(StationTimeChart, "Board time by " + by + " (runs that passed)");
  timeChart->addSeries(times);
  // An axis belongs to one chart, so the second chart needs its own, built from the same labels.
  auto* timeNames = Categories(labels);
  timeChart->addAxis(timeNames, Qt::AlignBottom);
  times->attachAxis(timeNames);
  auto* seconds = SecondsAxis(slowest);
  timeChart->addAxis(seconds, Qt::AlignLeft);
  times->attachAxis(seconds);
  timeChart->legend()->setAlignment(Qt::AlignBottom);
}

// Copies at most the first 12 matching rows, because the order is reversed for drawing and views_
// must keep its own.
void TLineViewsForm::ShowRows() {
  const std::string part = Chosen(Variant);
  std::vector<LineRowTime> rows;
  for (const auto& r : views_.Rows)  // slowest first already
    if ((part.empty() || r.PartNumber == part) && rows.size() < kRowsShown) rows.push_back(r);
  // A horizontal chart draws its first category at the bottom: the slowest
  // row goes last so that it reads first, at the top.
  std::reverse(rows.begin(), rows.end());
  auto* median = new QBarSet("Median (s)");
  median->setObjectName("RowMedianSet");
  auto* p95 = new QBarSet("95th percentile (s)");
  p95->setObjectName("RowP95Set");
  QStringList labels;
  double slowest = 1;
  for (const auto& r : rows) {
    QString label = ToQt(r.Title);
    // With all variants shown, rows of different variants may share a title; the part number tells
    // the operator which is which.
    if (part.empty()) label += " (" + ToQt(r.PartNumber) + ")";
    // Two rows of one title in different places share a label: keep them apart.
    while (labels.contains(label)) label += " ";
    labels << label;
    median->append(r.MedianMs / 1000.0);
    p95->append(r.P95Ms / 1000.0);
    slowest = std::max(slowest, r.P95Ms / 1000.0);
  }
  auto* series = new QHorizontalBarSeries;
  series->append(median);
  series->append(p95);
  QChart* chart = Cleared(RowTimeChart, "Time per row of the sequence, slowest first" +
                                            (part.empty() ? QString() : " — " + ToQt(part)));
  chart->addSeries(series);
  auto* names = Categories(labels);
  // The bars lie flat, so the categories go on the left and the seconds along the bottom, the
  // reverse of the other bar charts.
  chart->addAxis(names, Qt::AlignLeft);
  series->attachAxis(names);
  auto* seconds = SecondsAxis(slowest);
  chart->addAxis(seconds, Qt::AlignBottom);
  series->attachAxis(seconds);
  chart->legend()->setAlignment(Qt::AlignBottom);
}
