// The station's labels: the line's settings read at start-up, each saved
// run record's serial label or reject tag handed to the print queue, the
// status line under the run buttons with its Reprint button, and what
// became of each label noted beside the record. The records are the only
// source: a label is made from the saved record, never from the station.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "gui/label_status_line.h"
#include "label_print/label_print_queue.h"
#include "labels/line_settings.h"
#include "platform/listener_list.h"
#include "records/run_record.h"

class OperatorSignIn;
class RecordStore;
class RunRecorder;
class QWidget;

class StationLabels {
 public:
  // Null when the data folder has no settings file: the station is as it
  // always was. A malformed file gives labels that print nothing and say
  // why on the status line (and through log).
  static std::unique_ptr<StationLabels> Start(const std::string& dataFolder, QWidget* mainForm,
                                              const std::function<void(const std::string&)>& log);
  ~StationLabels();  // the job under way ends first (its time-outs bound it)
  StationLabels(const StationLabels&) = delete;
  StationLabels& operator=(const StationLabels&) = delete;

  // Follows the recorder: every saved record is a label to print (at the
  // verdict or on request, as the line has it). The one place that knows
  // how the recorder tells of a saved record. The recorder and store
  // outlive this object, or Stop is called before they go.
  void Follow(RunRecorder& recorder, RecordStore* store);
  // On a line that asks who is at the station: the sign-in on the main
  // window, whose operator every run begun from then on carries (and so
  // its reject tag); asked at once. Null when the line does not ask.
  // busy: a run is under way.
  std::unique_ptr<OperatorSignIn> StartSignIn(QWidget* mainForm, std::function<bool()> busy);

  // Prints the record's label again (Reprint, the Records window).
  void Reprint(const RunRecord& record);
  // No more printing nor notes (the records close).
  void Stop();

  const std::optional<LineSettings>& Settings() const { return settings_; }
  LabelStatusLine& StatusLine() { return line_; }

  // The status line's text for a label handed over, and for what became of it.
  static std::string PrintingText(const RunRecord& record);
  static std::string PrintedText(const RunRecord& record, const LabelPrinted& printed);

 private:
  StationLabels(std::optional<LineSettings> settings, std::string pdfFolder, QWidget* mainForm);
  void RunSaved(const RunRecord& record);
  void Printed(const LabelPrinted& printed);

  const std::optional<LineSettings> settings_;
  LabelStatusLine line_;
  std::unique_ptr<QObject> context_;  // the window thread's receiver of the queue's news
  std::unique_ptr<LabelPrintQueue> queue_;
  RecordStore* store_ = nullptr;
  RunRecorder* recorder_ = nullptr;
  OperatorSignIn* signIn_ = nullptr;                  // told of each run's end
  Subscription saved_;                                // the recorder's news of saved records
  std::optional<RunRecord> last_;                     // the newest record: Reprint's
  std::set<std::pair<std::string, int32_t>> handed_;  // each revision prints once by itself
};
