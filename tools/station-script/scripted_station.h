// The station's core and stages run as the windowed program runs them,
// without the windows: the real start-up over the data directory, the
// 100 ms action timer, the 10 ms link timer, the log window's trim timer,
// and the operator's clicks between timer events. It follows each board
// run as the engine reports it (the run events), from the click that starts
// it to its verdict.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sequence/sim_timers.h"
#include "sequence/tick_driver.h"
#include "station/run_events.h"
#include "station/startup_failure.h"

class ScriptBench;
class StationRecords;
class ScriptView;
class Transcript;
struct Station;

// The operator's account in the records of scripted runs.
constexpr const char* kScriptedOperator = "station-script";

struct BoardRun {
  int number = 0;
  bool retest = false;
  bool ended = false;   // back on the first row, or on the last row waiting for Next
  bool passed = false;  // the run ended passed (the Passed notice shows)
  bool failed = false;  // the Failed window was shown
  std::string reason;   // the reason the board was failed with
  std::string report;   // the whole report as the Failed window showed it
};

class ScriptedStation {
 public:
  ScriptedStation(ScriptBench& bench, ScriptView& view, Transcript& transcript);
  ~ScriptedStation();
  ScriptedStation(const ScriptedStation&) = delete;
  ScriptedStation& operator=(const ScriptedStation&) = delete;

  // Creates the main window's state over the data directory. The message
  // the program would show before ending, or nothing when it runs.
  std::optional<StartupFailure> Start(const std::string& programPath, const std::string& dataDir);

  Station& Get() { return *station_; }
  // The record file of the board runs (null when it could not be opened).
#ifdef STATION_RUN_RECORDS
  StationRecords* Records() { return records_.get(); }
#endif

  // One click of the operator between timer events.
  void Click(const std::function<void(Station&)>& handler);

  // Runs the timers for ms of simulated time, or until `stop` holds after
  // an event (checked before the first event too); true when it held.
  bool RunFor(int64_t ms, const std::function<bool()>& stop);

  // A board run is under way (started, no verdict yet).
  bool InRun() const;
  // The engine waits for Next on a row without an action.
  bool WaitingForNext() const;
  // Where the engine stands, for messages.
  std::string Position() const;

  const std::vector<BoardRun>& Runs() const { return runs_; }
  // The last Failed window's report and reason, in or outside a run.
  const std::optional<BoardRun>& LastFailure() const { return lastFailure_; }

 private:
  // The run events: runs start, and end with their verdict.
  void Begun(const RunBegun& begun);
  void Ended(const RunEnding& ending);

  // After every event: the screen repaints, a run that has its verdict
  // shows it once the engine rests.
  void Observe();
  void FailedShown(const std::string& report);
  bool OnFirstRow() const;

  ScriptBench& bench_;
  ScriptView& view_;
  Transcript& transcript_;
  std::unique_ptr<Station> station_;
#ifdef STATION_RUN_RECORDS
  std::unique_ptr<StationRecords> records_;  // goes before the station
#endif
  Subscription runEvents_;  // after the records', so it hears each event after them
  std::unique_ptr<TickDriver> ticks_;
  SimTimers timers_;
  size_t logLinesSeen_ = 0;
  std::vector<BoardRun> runs_;
  // The run the engine is still in: under way, or ended on the last row
  // (where the operator may still fail the board) until row 0 is back.
  int openRun_ = -1;
  std::optional<BoardRun> lastFailure_;
  // The failure the engine reported, until its Failed window shows.
  std::optional<std::string> failureReason_;
};
