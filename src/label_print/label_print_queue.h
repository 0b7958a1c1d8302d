// Prints labels one after another on a thread of its own, so that the
// verdict, the notices and the record never wait for a printer. What each
// job came to is told through the callback, on the queue's thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "label_print/label_printer.h"
#include "labels/label_content.h"
#include "labels/line_settings.h"
#include "records/run_record.h"

struct LabelPrinted {
  std::string RunId;
  LabelKind Kind = LabelKind::SerialLabel;
  PrintOutcome Outcome;
  std::string At;            // UTC, when the printer took it (or refused)
  int64_t HandedOverMs = 0;  // from Submit to the printer's answer
};

class LabelPrintQueue {
 public:
  using Done = std::function<void(const LabelPrinted&)>;
  // Milliseconds since 1970, UTC.
  using NowFn = std::function<int64_t()>;

  LabelPrintQueue(LineSettings settings, std::string pdfFolder, Done done, NowFn now);
  // The job under way ends (its time-outs bound it); those still waiting
  // are dropped.
  ~LabelPrintQueue();
  LabelPrintQueue(const LabelPrintQueue&) = delete;
  LabelPrintQueue& operator=(const LabelPrintQueue&) = delete;

  // The record's label, to print; false when the run gets none.
  bool Submit(const RunRecord& record);
  // Jobs not yet finished.
  size_t Pending() const;

 private:
  struct Job {
    RunRecord Record;
    int64_t SubmittedMs;
  };
  void Run();

  const LineSettings settings_;
  const std::string pdfFolder_;
  const Done done_;
  const NowFn now_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  size_t busy_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};
