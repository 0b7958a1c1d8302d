// The "Records" window: first-pass yield by day and the failure Pareto of
// this station's board runs, from its record file. It only reads: it opens
// the file read-only and changes nothing.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/record_queries.h"

class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TLineViewsForm;

class TRecordsForm : public QWidget {
  Q_OBJECT

 public:
  explicit TRecordsForm(std::string recordsPath, QWidget* parent = nullptr);
  ~TRecordsForm() override;
  // The line server this station forwards to (its connection string, never
  // shown): the line views can then show the line as well.
  void SetLineServer(std::string connection) { lineServer_ = std::move(connection); }

  // A run's label printed again: shows "Reprint label…", which lets the
  // operator choose one of the newest runs.
  void SetLabelPrinter(std::function<void(const RunRecord&)> print);
  // The newest runs as the chooser lists them, and the one chosen printed.
  static QString RunChoiceText(const RunRecord& run);

  // Reads the file again and redraws both charts.
  void Refresh();

  // What hovering a bar of the Pareto chart tells: the reason in full, its
  // count and its share of all failures.
  static QString ParetoTip(const ParetoRow& row, int64_t total);

 private:
  static constexpr int kReprintChoices = 50;
  void ShowYield();
  void ChooseRunToReprint();
  void ShowPareto();

  const std::string recordsPath_;
  QComboBox* Variant = nullptr;
  QPushButton* RefreshButton = nullptr;
  QPushButton* LineViewsButton = nullptr;
  QPushButton* ReprintLabelButton = nullptr;
  std::function<void(const RunRecord&)> printLabel_;
  std::string lineServer_;
  std::unique_ptr<TLineViewsForm> lineViews_;
  // Off: runs on the simulated board are left out of the yield and Pareto.
  QCheckBox* IncludeSimulated = nullptr;
  QLabel* Status = nullptr;
  QChartView* YieldChart = nullptr;
  QChartView* ParetoChart = nullptr;
  QTableWidget* ParetoTable = nullptr;
  std::vector<SummaryRow> summary_;
  std::vector<ParetoRow> pareto_;
};
