// One run of a scenario: the bench, the windows without a screen, the
// station once a command needs it, and the tally of expectations.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scenario.h"
#include "script_bench.h"
#include "script_view.h"
#include "scripted_station.h"
#include "station/startup_failure.h"

class Transcript;

class ScriptRun {
 public:
  // scenarioDir: where paths in the scenario are taken from.
  ScriptRun(Transcript& transcript, std::string scenarioDir, std::string programPath);
  ~ScriptRun();
  ScriptRun(const ScriptRun&) = delete;
  ScriptRun& operator=(const ScriptRun&) = delete;

  // Runs the steps in order. 0: every expectation held; 1: one or more
  // failed; 2: the scenario could not be run to its end.
  int Execute(const std::vector<Step>& steps);

  Transcript& Out() { return transcript_; }
  ScriptBench& GetBench() { return bench_; }
  ScriptView& View() { return view_; }
  // Only for steps of the Station phase (the station has started).
  ScriptedStation& Scripted() { return *scripted_; }
  Station& GetStation() { return scripted_->Get(); }
  const std::optional<StartupFailure>& StartupFailed() const { return startupFailure_; }

  // A path of the scenario, taken from the scenario's folder when relative.
  std::string FromScenario(const std::string& path) const;

  // The scenario cannot go on: told with the line; the step returns this.
  bool Error(const std::string& message);
  // One expectation of the current line; told when it does not hold.
  void Expect(bool holds, const std::string& detail);

 private:
  // Starts the station (once); false when the scenario cannot go on.
  bool EnsureStarted(const Step& step);

  Transcript& transcript_;
  std::string scenarioDir_;
  std::string programPath_;
  ScriptBench bench_;
  ScriptView view_;
  std::unique_ptr<ScriptedStation> scripted_;  // goes before the bench and the view
  std::optional<StartupFailure> startupFailure_;
  const Step* current_ = nullptr;
  bool errored_ = false;
  int expectations_ = 0;
  int failedExpectations_ = 0;
};
