/*
 * Passes label jobs from whoever calls Submit to one worker thread, which prints them in order and
 * reports each result. mutex_ guards jobs_, busy_ and stopping_. The worker lets go of it while
 * printing and while calling done_, so Submit and Pending never wait for a printer.
 */
#include "label_print/label_print_queue.h"

#include "labels/label_job.h"

// thread_ is the last member declared, so all that Run uses is built before it starts.
LabelPrintQueue::LabelPrintQueue(LineSettings settings, std::string pdfFolder, Done done, NowFn now)
    : settings_(std::move(settings)),
      pdfFolder_(std::move(pdfFolder)),
      done_(std::move(done)),
      now_(std::move(now)),
      thread_([this] { Run(); }) {}

LabelPrintQueue::~LabelPrintQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

bool LabelPrintQueue::Submit(const RunRecord& record) {
  if (!LabelFor(record)) return false;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({record, now_()});
  }
  wake_.notify_all();
  return true;
}

size_t LabelPrintQueue::Pending() const {
  std::lock_guard lock(mutex_);
  return jobs_.size() + busy_;
}

void LabelPrintQueue::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Raised under the same lock that removed the job, so Pending counts it without a gap.
    ++busy_;
    lock.unlock();
    LabelPrinted printed;
    printed.RunId = job.Record.Id;
    if (const auto label = LabelJobFor(job.Record, settings_)) {
      printed.Kind = label->Content.Kind;
      printed.Outcome = PrintLabelJob(*label, settings_, pdfFolder_);
    }
    const int64_t now = now_();
    printed.At = FormatUtc(now);
    printed.HandedOverMs = now - job.SubmittedMs;
    if (done_) done_(printed);
    lock.lock();
    --busy_;
  }
}
