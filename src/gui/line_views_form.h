// The "Line views" window: yield on first pass and final, the p-chart of
// first tests with its limits and flagged days, stations side by side and
// the time per row, over this station's file or, when the station forwards
// to a line server, the line's server (read only, off the window's thread).
// Every view is of the variant, station, operator and days chosen.
#pragma once

#include <QWidget>
#include <string>

#include "gui/line_views_loader.h"

class QCheckBox;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

class TLineViewsForm : public QWidget {
  Q_OBJECT

 public:
  // lineServer: the line server's connection string, empty when the
  // station keeps its records to itself. It is never shown.
  // includeSimulated: "Include simulated runs" ticked from the start (the
  // Records window hands on its own tick).
  TLineViewsForm(std::string recordsPath, std::string lineServer, bool includeSimulated = false,
                 QWidget* parent = nullptr);

  // Ticks or clears "Include simulated runs"; a change is read at once.
  void SetIncludeSimulated(bool include);

  // Reads the chosen records again (the window stays usable meanwhile).
  void Refresh();
  // The last read has come (for pictures and tests); false while reading.
  bool Ready() const { return !loader_.Busy(); }
  // Shows what a finished read brought, if it has come.
  void TakeResult();

 private:
  // The choices as a filter for the queries.
  LineFilter Filter() const;
  void ShowAll();
  void ShowYield();
  void ShowPChart();
  void ShowStations();
  void ShowRows();

  const std::string recordsPath_;
  const std::string lineServer_;
  QComboBox* Source = nullptr;
  QComboBox* Variant = nullptr;
  QComboBox* StationChoice = nullptr;
  QComboBox* Operator = nullptr;
  QDateEdit* FromDay = nullptr;  // at its earliest: any day
  QDateEdit* ToDay = nullptr;
  QComboBox* SideBySide = nullptr;
  QCheckBox* IncludeSimulated = nullptr;
  QPushButton* RefreshButton = nullptr;
  QLabel* Status = nullptr;
  QTabWidget* Views = nullptr;
  QChartView* YieldChart = nullptr;
  QChartView* PChartView = nullptr;
  QChartView* StationYieldChart = nullptr;
  QChartView* StationTimeChart = nullptr;
  QChartView* RowTimeChart = nullptr;
  QTimer* Poll = nullptr;
  LineViewsLoader loader_;
  LineViews views_;
  bool refreshAgain_ = false;
};
