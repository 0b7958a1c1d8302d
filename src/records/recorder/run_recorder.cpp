#include "records/recorder/run_recorder.h"

#include <cstring>

#include "link/board_status.h"
#include "link/code_version.h"
#include "serial/serial_stage.h"
#include "station/product_config_loader.h"

#ifndef STATION_PROGRAM_VERSION
#define STATION_PROGRAM_VERSION "unknown"
#endif

const char* StationProgramVersion() { return STATION_PROGRAM_VERSION; }

namespace {
// The board's own serial number report: a number, -1 for a board that
// holds none, nothing while it has not reported.
std::optional<int32_t> ReportedSerial(int32_t value) {
  if (value > 0 || value == kNoSerialInCard) return value;
  return std::nullopt;
}

std::string SoftwareVersionText(int32_t codeVersion) {
  return codeVersion == 0 ? std::string() : CodeVersionText(codeVersion);
}
}  // namespace

RunRecorder::RunRecorder(RecordStore& store, std::string stationName, std::string programVersion,
                         NowFn now)
    : store_(store),
      stationName_(std::move(stationName)),
      programVersion_(std::move(programVersion)),
      now_(std::move(now)) {}

void RunRecorder::Attach(RunEvents& events) {
  events_ = events.Add([this](const RunEvent& event) { Take(event); });
}

void RunRecorder::Detach(const RunFacts& now) {
  // The station closing mid-run: the board was neither passed nor failed.
  if (run_ && !ended_) End({RunEnd::Abandoned, {}, {}, std::nullopt, {}}, now);
  events_.Reset();
}

void RunRecorder::Take(const RunEvent& event) {
  if (const auto* begun = std::get_if<RunBegun>(&event)) {
    Begin(*begun);
  } else if (const auto* row = std::get_if<RowEntered>(&event)) {
    Enter(*row);
  } else if (const auto* report = std::get_if<BoardReported>(&event)) {
    board_ = report->Board;
  } else if (const auto* line = std::get_if<LogLine>(&event)) {
    AddLogLine(line->Text);
  } else if (const auto* ended = std::get_if<RunEnded>(&event)) {
    End(ended->Ending, ended->Facts);
  }
}

void RunRecorder::AddLogLine(const std::string& line) {
  if (!run_ || ended_) return;
  if (run_->Log.size() >= kLogLineLimit) run_->Log.erase(run_->Log.begin());
  run_->Log.push_back(line);
}

void RunRecorder::Begin(const RunBegun& begun) {
  RunRecord r;
  r.Id = NewRecordId();
  r.Station = stationName_;
  r.ProgramVersion = programVersion_;
  r.StartedAt = FormatUtc(now_());
  r.Sequence = begun.Sequence == RunSequence::Retest ? kRetestSequenceName : kNewBoardSequenceName;
  const ProductConfig& variant = begun.Variant;
  r.PartNumber = variant.PartNumber;
  r.HardwareType = HardwareTypeText(variant.IsLite, variant.Is12V);
  r.ChipSerial = begun.ChipSerial;
  r.OperatorAccount = context_.OperatorAccount;
  r.OperatorBadge = context_.OperatorBadge;
  r.ConfigFile = context_.ConfigFile;
  r.ConfigDigest = context_.ConfigDigest;
  r.BoardBackend = context_.BoardBackend;
  run_ = std::move(r);
  ended_ = false;
  rowOpen_ = false;
  serialRowSeen_ = false;
  if (OnBegun) OnBegun(*run_);
}

void RunRecorder::CloseRow() {
  if (!rowOpen_) return;
  run_->Stages.back().DurationMs = now_() - rowStartMs_;
  rowOpen_ = false;
}

void RunRecorder::Enter(const RowEntered& row) {
  if (!run_) return;
  if (row.WelcomeRow) {
    // Back at the start: a passed run can no longer be failed.
    if (!ended_) CloseRow();
    run_.reset();
    return;
  }
  if (ended_) return;  // the last row after the verdict is not part of the test
  CloseRow();
  run_->Stages.push_back({row.Title, 0});
  rowStartMs_ = now_();
  rowOpen_ = true;
  if (std::strcmp(row.StageId, kSetSerialStageId) == 0) {
    // The serial number stage overwrites the board's report with the new
    // number: keep what the board came with.
    serialRowSeen_ = true;
    serialBeforeNumbering_ = board_.CardSerialNumber;
  }
}

void RunRecorder::TakeBoardResults(const RunFacts& facts) {
  const BoardReports& board = facts.Board;
  const int32_t toAssign = facts.SerialToAssign;
  RunRecord& r = *run_;
  r.SerialFound = ReportedSerial(serialRowSeen_ ? serialBeforeNumbering_ : board.CardSerialNumber);
  // Written: the board reported back the number the stage gave it, and it
  // is not the number it already had.
  if (serialRowSeen_ && toAssign > 0 && board.CardSerialNumber == toAssign &&
      serialBeforeNumbering_ != toAssign) {
    r.SerialWritten = toAssign;
  }
  r.SoftwareVersion = SoftwareVersionText(board.CodeVersion);
  r.ApplicationId = board.ApplicationId;
  r.SelfTest = board.CardSelfTest;
  r.FramesSent = board.LinkCheckSent;
  r.FramesEchoed = board.LinkCheckExpected;
  r.FramesInError = board.LinkCheckErrors;
  // The operator may pick another variant while the board is under test.
  const std::string& partNow = facts.PartNumberNow;
  r.PartNumberEnd = partNow != r.PartNumber ? partNow : std::string();
}

void RunRecorder::End(const RunEnding& ending, const RunFacts& facts) {
  const RunEnd end = ending.End;
  if (!run_) return;  // a Failed click or a switch between runs
  if (ended_) {
    // Only the operator's Failed click on the last row changes a verdict.
    if (end != RunEnd::Failed) return;
    ++run_->Revision;
  } else {
    CloseRow();
    TakeBoardResults(facts);
  }
  run_->EndedAt = FormatUtc(now_());
  run_->Verdict = end == RunEnd::Passed   ? verdict::kPassed
                  : end == RunEnd::Failed ? verdict::kFailed
                                          : verdict::kAbandoned;
  run_->FailureReason = ending.Reason;
  run_->FailureReport = ending.Report;
  run_->SelfTestCode = ending.SelfTestCode;
  // A failed self test is failed with no words of its own: its reason is
  // the report's heading and code.
  if (ending.SelfTestCode && ending.Reason.find_first_not_of(" \r\n") == std::string::npos)
    run_->FailureReason = ending.SelfTestReason;
  ended_ = true;
  SaveRecord();
  if (end != RunEnd::Passed) run_.reset();
}

void RunRecorder::SaveRecord() {
  if (!store_.Save(*run_)) {
    if (OnSaveFailed) OnSaveFailed(*run_);
    if (OnError) OnError(store_.Error());
    return;
  }
  TellSaved(*run_);
}

void RunRecorder::TellSaved(const RunRecord& r) const {
  if (OnSaved) OnSaved(r);
  saved_.Notify(r);
}
