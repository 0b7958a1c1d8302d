// Keeps a record of every board run: follows the run's events (station/
// run_events.h) through the engine's rows, collects its diagnostic log, and
// saves the record to the store the moment the run has its verdict, before
// the operator sees it. A board failed on the last row after it passed gets
// its record saved again as failed. A record that cannot be saved is
// reported, never a board failed. It knows the run only from its events.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "records/record_store.h"
#include "records/run_record.h"
#include "station/run_events.h"

// What every record of this station's runs says about where it ran: who
// was logged in and who signed in, the product configuration as read, the board backend.
struct RunContext {
  std::string OperatorAccount;
  std::string OperatorBadge;  // the operator signed in at the station, if the line asks

  std::string ConfigFile;
  std::string ConfigDigest;
  std::string BoardBackend;  // board_backend::kHardware or kSimulated
};

class RunRecorder {
 public:
  // Milliseconds since 1970, UTC.
  using NowFn = std::function<int64_t()>;

  RunRecorder(RecordStore& store, std::string stationName, std::string programVersion, NowFn now);

  void SetContext(RunContext context) { context_ = std::move(context); }
  // Who signed in (empty: nobody); the runs begun from now on carry it.
  void SetOperatorBadge(std::string badge) { context_.OperatorBadge = std::move(badge); }

  // Listens to the station's run events (its log lines among them) until
  // Detach, which records a run still under way as abandoned with the
  // facts as they stand then.
  void Attach(RunEvents& events);
  void Detach(const RunFacts& now);

  // A run has begun: its record so far (id, start, variant, operator). On
  // the thread that published the run's start (the window's).
  std::function<void(const RunRecord&)> OnBegun;
  // After each record is committed (the forwarder listens here): on the
  // thread that published the run's end (the window's), or on the save
  // queue's thread for a record saved again later (StationRecords). A
  // listener that reaches a window posts to the window's thread.
  std::function<void(const RunRecord&)> OnSaved;
  // A record could not be saved; the text says why. On the thread that
  // published the run's end.
  std::function<void(const std::string&)> OnError;
  // The record the file did not take, to be saved again later. On the
  // thread that published the run's end.
  std::function<void(const RunRecord&)> OnSaveFailed;

  // More listeners of saved records beside OnSaved, each with a
  // registration of its own, called after it on the same thread.
  [[nodiscard]] Subscription AddSavedListener(std::function<void(const RunRecord&)> listener) {
    return saved_.Add(std::move(listener));
  }
  // Tells OnSaved and the saved listeners of r (StationRecords' queue too).
  void TellSaved(const RunRecord& r) const;

  // A run's log lines kept at most; the oldest go first.
  static constexpr size_t kLogLineLimit = 4000;

 private:
  void Take(const RunEvent& event);
  void Begin(const RunBegun& begun);
  void Enter(const RowEntered& row);
  void AddLogLine(const std::string& line);
  void End(const RunEnding& ending, const RunFacts& facts);
  void CloseRow();
  void TakeBoardResults(const RunFacts& facts);
  void SaveRecord();

  RecordStore& store_;
  const std::string stationName_;
  const std::string programVersion_;
  const NowFn now_;
  RunContext context_;

  std::optional<RunRecord> run_;
  bool ended_ = false;  // the verdict is in (a passed run waits on its last row)
  bool rowOpen_ = false;
  int64_t rowStartMs_ = 0;
  bool serialRowSeen_ = false;
  int32_t serialBeforeNumbering_ = 0;
  BoardReports board_;  // the last BoardReported
  ListenerList<const RunRecord&> saved_;
  Subscription events_;  // last: gone first, before anything it reaches
};

// The station's program version, as records name it.
const char* StationProgramVersion();
