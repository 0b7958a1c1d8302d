/*
 * Turns saved run records into labels and reports the outcome. RunSaved takes records from the
 * recorder and passes those due for printing through Reprint to the print queue; the result comes
 * back to Printed, which notes it in the store and updates the status line. Both routes go through
 * context_, which brings the work to the window's thread, so last_ and handed_ need no lock. A
 * null queue_ means that nothing prints, and Stop leaves the object in that state.
 */
#include "app/station_labels.h"

#include <QMetaObject>
#include <chrono>
#include <filesystem>

#include "gui/operator_sign_in.h"
#include "labels/label_content.h"
#include "labels/label_job.h"
#include "platform/utf8.h"
#include "records/record_store.h"
#include "records/recorder/run_recorder.h"

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string Capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

// "serial label 004711", "reject tag of run 6f1c2a9e".
std::string LabelName(const LabelContent& label) {
  std::string name = LabelKindName(label.Kind);
  if (!label.Serial.empty()) return name + " " + label.Serial;
  return name + " of run " + label.RunId.substr(0, 8);
}

}  // namespace

std::unique_ptr<StationLabels> StationLabels::Start(
    const std::string& dataFolder, QWidget* mainForm,
    const std::function<void(const std::string&)>& log) {
  LineSettingsRead read = ReadLineSettings(dataFolder);
  if (!read.Settings && read.Error.empty()) return nullptr;
  std::string folder;
  if (read.Settings && read.Settings->Printer == PrinterKind::Pdf) {
    const std::filesystem::path given = PathFromUtf8(read.Settings->Folder);
    // A relative folder is taken from the data folder, not the working folder: "labels" under
    // "/data" gives "/data/labels".
    folder = Utf8FromPath(given.is_absolute() ? given : PathFromUtf8(dataFolder) / given);
  }
  std::unique_ptr<StationLabels> labels(
      new StationLabels(std::move(read.Settings), std::move(folder), mainForm));
  if (!read.Error.empty()) {
    log("no labels are printed: " + read.Error);
    labels->line_.Show("No labels: " + read.Error, true, false);
  } else if (labels->settings_->Printer == PrinterKind::None) {
    labels->line_.Show("", false, false);
  }
  return labels;
}

StationLabels::StationLabels(std::optional<LineSettings> settings, std::string pdfFolder,
                             QWidget* mainForm)
    : settings_(std::move(settings)), line_(mainForm), context_(std::make_unique<QObject>()) {
  if (!settings_ || settings_->Printer == PrinterKind::None) return;
  QObject* context = context_.get();
  queue_ = std::make_unique<LabelPrintQueue>(
      *settings_, std::move(pdfFolder),
      [this, context](const LabelPrinted& printed) {
        // On the queue's thread: what came of it goes to the window's.
        QMetaObject::invokeMethod(
            context, [this, printed] { Printed(printed); }, Qt::QueuedConnection);
      },
      NowMs);
  line_.SetOnReprint([this] {
    if (last_) Reprint(*last_);
  });
}

StationLabels::~StationLabels() { Stop(); }

void StationLabels::Stop() {
  signIn_ = nullptr;
  // The order matters: first no new records come in, then the queue ends, and only then context_
  // goes, because the queue's callback posts to it through a bare pointer until the queue is gone.
  saved_ = Subscription();
  recorder_ = nullptr;
  queue_.reset();
  context_.reset();  // news still on its way is dropped
  store_ = nullptr;
}

void StationLabels::Follow(RunRecorder& recorder, RecordStore* store) {
  store_ = store;
  recorder_ = &recorder;
  // A record the file took late is told on the save queue's thread: the
  // label follows on the window's.
  QObject* context = context_.get();
  // The lambda copies the record, as the reference may be gone by the time a queued call runs.
  // AutoConnection calls RunSaved directly when already on the window's thread and queues it from
  // another.
  saved_ = recorder.AddSavedListener([this, context](const RunRecord& record) {
    QMetaObject::invokeMethod(
        context, [this, record] { RunSaved(record); }, Qt::AutoConnection);
  });
}

std::string StationLabels::PrintingText(const RunRecord& record) {
  const auto label = LabelFor(record);
  return label ? "Printing the " + LabelName(*label) + "\xE2\x80\xA6" : "";
}

std::string StationLabels::PrintedText(const RunRecord& record, const LabelPrinted& printed) {
  const auto label = LabelFor(record);
  const std::string name = Capitalised(label ? LabelName(*label) : LabelKindName(printed.Kind));
  if (!printed.Outcome.Printed) return name + " not printed: " + printed.Outcome.Problem;
  if (!printed.Outcome.Problem.empty()) return name + " sent, but " + printed.Outcome.Problem;
  return name + " printed (" + printed.Outcome.Where + ")";
}

std::unique_ptr<OperatorSignIn> StationLabels::StartSignIn(QWidget* mainForm,
                                                           std::function<bool()> busy) {
  // Needs Follow first, for recorder_. The caller owns the result and signIn_ only points at it,
  // so it has to live until Stop or the last saved record.
  if (!settings_ || !settings_->SignIn || !recorder_) return nullptr;
  RunRecorder* recorder = recorder_;
  auto signIn = std::make_unique<OperatorSignIn>(
      mainForm, settings_->SignInIdleMinutes,
      [recorder](const std::string& name) { recorder->SetOperatorBadge(name); }, std::move(busy));
  signIn_ = signIn.get();
  return signIn;
}

void StationLabels::RunSaved(const RunRecord& record) {
  // Before the label test, so that a run with no label counts as activity too.
  if (signIn_) signIn_->Active();
  // insert reports false for a pair already there: revision 1 saved twice is handed over once,
  // while revision 2 of the same run is handed over again.
  if (!LabelFor(record) || !handed_.insert({record.Id, record.Revision}).second) return;
  last_ = record;
  if (!queue_) return;
  if (!settings_->PrintAtVerdict) {
    const auto label = LabelFor(record);
    line_.Show(Capitalised(LabelName(*label)) + ": Reprint prints it", false, true);
    return;
  }
  Reprint(record);
}

void StationLabels::Reprint(const RunRecord& record) {
  if (!queue_) return;
  // The status line's button passes *last_ itself, so last_ must not be cleared before this
  // assignment. handed_ is not consulted, so a repeat request goes through.
  last_ = record;
  if (queue_->Submit(record)) line_.Show(PrintingText(record), false, false);
}

void StationLabels::Printed(const LabelPrinted& printed) {
  if (store_) {
    LabelNote note{printed.Outcome.Printed ? label_status::kPrinted : label_status::kNotPrinted,
                   printed.Outcome.Where, printed.At, printed.Outcome.Problem};
    // Noted for whichever run the job belonged to, even when a newer board's line is on show.
    store_->NoteLabel(printed.RunId, note);
  }
  if (!last_ || last_->Id != printed.RunId) return;  // a later board's line stays
  const bool problem = !printed.Outcome.Printed || !printed.Outcome.Problem.empty();
  line_.Show(PrintedText(*last_, printed), problem, true);
}
