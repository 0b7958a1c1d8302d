// The "Records" window: first-pass yield by day and the failure Pareto of
// this station's board runs, from its record file. It only reads: it opens
// the file read-only and changes nothing.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "records/record_queries.h"

class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class TRecordsForm : public QWidget {
  Q_OBJECT

 public:
  explicit TRecordsForm(std::string recordsPath, QWidget* parent = nullptr);

  // Reads the file again and redraws both charts.
  void Refresh();

  // What hovering a bar of the Pareto chart tells: the reason in full, its
  // count and its share of all failures.
  static QString ParetoTip(const ParetoRow& row, int64_t total);

 private:
  void ShowYield();
  void ShowPareto();

  const std::string recordsPath_;
  QComboBox* Variant = nullptr;
  QPushButton* RefreshButton = nullptr;
  // Off: runs on the simulated board are left out of the yield and Pareto.
  QCheckBox* IncludeSimulated = nullptr;
  QLabel* Status = nullptr;
  QChartView* YieldChart = nullptr;
  QChartView* ParetoChart = nullptr;
  QTableWidget* ParetoTable = nullptr;
  std::vector<SummaryRow> summary_;
  std::vector<ParetoRow> pareto_;
};
