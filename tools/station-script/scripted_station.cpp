#include "scripted_station.h"

#include "link/usb_surla.h"
#include "script_bench.h"
#ifdef STATION_RUN_RECORDS
#include "records/recorder/run_context.h"
#include "records/recorder/station_records.h"
#endif
#include "script_view.h"
#include "sequence/engine.h"
#include "sequence/startup.h"
#include "station/station.h"
#include "transcript.h"
#include "usb/ftdi_access.h"

namespace {
constexpr int kToolPeriodMs = 100;
}  // namespace

ScriptedStation::ScriptedStation(ScriptBench& bench, ScriptView& view, Transcript& transcript)
    : bench_(bench),
      view_(view),
      transcript_(transcript),
      timers_(bench.Clock.NowMs, [&bench](int64_t ms) { bench.MoveTime(ms); }) {}

ScriptedStation::~ScriptedStation() {
  view_.OnActionTimer = nullptr;
  view_.OnFailedShown = nullptr;
  if (station_) {
    station_->Diag.OnChanged = nullptr;
    runEvents_.Reset();
  }
}

std::optional<StartupFailure> ScriptedStation::Start(const std::string& programPath,
                                                     const std::string& dataDir) {
  station_ = std::make_unique<Station>(bench_.MakePlatform(), view_);
  Station& s = *station_;
  s.UsbPort->SetReadErrorSink([this](const std::string& text) { transcript_.Stray(text); });
  s.Diag.OnChanged = [this] {
    const auto& lines = station_->Diag.Lines();
    for (size_t i = logLinesSeen_; i < lines.size(); ++i) transcript_.Add("log", lines[i]);
    logLinesSeen_ = lines.size();
  };
  view_.OnFailedShown = [this](const std::string& report) { FailedShown(report); };

  // A station that does not start never shows its window: only the
  // message box of the failure is seen.
  if (auto failure = FormCreate(s, StartupArguments{programPath, {dataDir}})) return failure;

#ifdef STATION_RUN_RECORDS
  // Board runs are recorded in the temporary folder, in simulated time
  // from midnight of the simulated day.
  const CalendarDate day = bench_.Clock.Date;
  const int64_t midnight = UtcMsOfDay(day.Year, day.Month, day.Day);
  std::string recordsError;
  records_ = StationRecords::Open(
      s, bench_.TempRoot() + "/records.sqlite3",
      [this, midnight] { return midnight + bench_.Clock.NowMs; }, &recordsError);
  if (!records_) transcript_.Add("records", "not kept: " + recordsError);
  if (records_) {
    // A scripted run is no board's test: its records say so (a simulated
    // board, the scripted operator), and the line's figures leave them out
    // unless simulated runs are asked for.
    RunContext context = StationRunContext(s.ConfigFilePath, board_backend::kSimulated);
    context.OperatorAccount = kScriptedOperator;
    records_->Recorder().SetContext(std::move(context));
  }
#endif

  // Both the records and the script follow the runs.
  runEvents_ = s.Events.Add([this](const RunEvent& event) {
    if (const auto* begun = std::get_if<RunBegun>(&event)) Begun(*begun);
    if (const auto* ended = std::get_if<RunEnded>(&event)) Ended(ended->Ending);
  });

  ticks_ = std::make_unique<TickDriver>(s);
  ticks_->AddTo(timers_, [this] { Observe(); });
  // The flash tool's own time: its download moves on whether or not the
  // station looks at it.
  timers_.Add("FlashTool", kToolPeriodMs, [this] {
    bench_.Tool.Tick();
    Observe();
  });
  view_.OnActionTimer = [this](bool enabled) { ticks_->SetActionTimerEnabled(enabled); };
  Observe();
  return std::nullopt;
}

void ScriptedStation::Click(const std::function<void(Station&)>& handler) {
  handler(*station_);
  Observe();
}

void ScriptedStation::Begun(const RunBegun& begun) {
  BoardRun run;
  run.number = static_cast<int>(runs_.size()) + 1;
  run.retest = begun.Sequence == RunSequence::Retest;
  runs_.push_back(run);
  openRun_ = static_cast<int>(runs_.size()) - 1;
  transcript_.Add("board run", "board " + std::to_string(run.number) + " starts (" +
                                   (run.retest ? "retest" : "new board") + " sequence)");
}

// The verdict's data; its transcript line waits until the engine rests
// (Observe), and a failure's until its Failed window shows the report.
void ScriptedStation::Ended(const RunEnding& ending) {
  if (ending.End == RunEnd::Failed) {
    failureReason_ = ending.Reason;
  } else if (ending.End == RunEnd::Passed && openRun_ >= 0) {
    runs_[static_cast<size_t>(openRun_)].passed = true;
  }
}

bool ScriptedStation::RunFor(int64_t ms, const std::function<bool()>& stop) {
  if (stop && stop()) return true;
  return timers_.RunUntil(bench_.Clock.NowMs + ms, stop);
}

bool ScriptedStation::OnFirstRow() const {
  return station_->CurrentStage == &NewBoardSequence[0] ||
         station_->CurrentStage == &RetestSequence[0];
}

bool ScriptedStation::InRun() const {
  return openRun_ >= 0 && !runs_[static_cast<size_t>(openRun_)].ended;
}

bool ScriptedStation::WaitingForNext() const {
  return station_->CurrentStage->Action == nullptr && !station_->NextPressed;
}

std::string ScriptedStation::Position() const {
  const Station& s = *station_;
  const bool retest =
      s.CurrentStage >= RetestSequence && s.CurrentStage < RetestSequence + kRetestRows;
  const StageEntry* table = retest ? RetestSequence : NewBoardSequence;
  return "row " + std::to_string(s.CurrentStage - table) + " of the " +
         (retest ? "retest" : "new board") + " sequence, \"" + view_.Title() + "\"";
}

namespace {
std::string Verdict(const BoardRun& run) {
  const std::string board = "board " + std::to_string(run.number);
  if (run.failed) return board + " failed: \"" + run.reason + "\"";
  if (run.passed) return board + " passed";
  return board + " ended without a verdict";
}
}  // namespace

void ScriptedStation::Observe() {
  transcript_.TakeStray();
  view_.Flush();
  if (openRun_ < 0 || station_->NextPressed) return;
  BoardRun& run = runs_[static_cast<size_t>(openRun_)];
  if (!run.ended && (OnFirstRow() || station_->CurrentStage == station_->LastStage)) {
    run.ended = true;
    transcript_.Add("verdict", Verdict(run), true);
  }
  if (run.ended && OnFirstRow()) openRun_ = -1;
}

void ScriptedStation::FailedShown(const std::string& report) {
  BoardRun failure;
  failure.failed = true;
  failure.report = report;
  failure.reason = failureReason_.value_or(std::string());
  failureReason_.reset();
  lastFailure_ = failure;
  if (openRun_ < 0) return;
  BoardRun& run = runs_[static_cast<size_t>(openRun_)];
  run.failed = true;
  run.reason = failure.reason;
  run.report = failure.report;
  // Failed on the last row, after the run's verdict: the board is failed.
  if (run.ended) transcript_.Add("verdict", Verdict(run) + " (after the run)", true);
}
