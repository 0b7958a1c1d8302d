/*
 * Runs parsed steps against one bench and one view and turns the outcome into an exit code.
 * Execute checks each step's phase, starts the station through EnsureStarted when the step needs
 * it, and then calls the step's action. Actions report back through Expect, which only counts, or
 * Error, which marks the run as broken.
 */
#include "script_run.h"

#include <filesystem>

#include "platform/utf8.h"
#include "transcript.h"

ScriptRun::ScriptRun(Transcript& transcript, std::string scenarioDir, std::string programPath)
    : transcript_(transcript),
      scenarioDir_(std::move(scenarioDir)),
      programPath_(std::move(programPath)),
      view_(transcript) {
  // The transcript keeps reading this clock through the pointer, so the destructor has to take it
  // back before the bench goes.
  transcript_.SetTime(&bench_.Clock.NowMs);
  transcript_.AddAlias(bench_.TempRoot(), "<temp>");
  bench_.OnLockExpired = [this] {
    transcript_.Add("bench", "the other station lets go of Serial.csv");
  };
}

ScriptRun::~ScriptRun() {
  scripted_.reset();
  transcript_.SetTime(nullptr);
}

std::string ScriptRun::FromScenario(const std::string& path) const {
  const std::filesystem::path p = PathFromUtf8(path);
  if (p.is_absolute()) return path;
  // Works on the text of the path alone: folder runs/a with ../b.ini gives runs/b.ini, whether or
  // not the file exists.
  return Utf8FromPath((PathFromUtf8(scenarioDir_) / p).lexically_normal());
}

bool ScriptRun::Error(const std::string& message) {
  errored_ = true;
  const std::string where = current_ ? "line " + std::to_string(current_->line) + ": " : "";
  transcript_.Say("SCENARIO ERROR " + where + message);
  return false;
}

void ScriptRun::Expect(bool holds, const std::string& detail) {
  ++expectations_;
  const std::string where = current_ ? "line " + std::to_string(current_->line) + ": " : "";
  const std::string source = current_ ? current_->source : "";
  if (holds) {
    transcript_.Say("   ok     " + where + source, false);
    return;
  }
  ++failedExpectations_;
  transcript_.Say("EXPECTATION FAILED " + where + source + "\n    " + detail);
}

bool ScriptRun::EnsureStarted(const Step& step) {
  if (scripted_) {
    // After a failed start, Startup steps may still run to examine the failure, but Station steps
    // end the scenario.
    if (startupFailure_ && step.phase == Phase::Station)
      return Error("the station did not start (\"" + startupFailure_->Text + "\")");
    return true;
  }
  if (bench_.DataDir().empty()) return Error("no data directory named before the station starts");
  // Set before Start is called, so a failed start is not tried again by the next step.
  scripted_ = std::make_unique<ScriptedStation>(bench_, view_, transcript_);
  transcript_.Add("station", "starts over <data>");
  startupFailure_ = scripted_->Start(programPath_, bench_.DataDir());
  if (startupFailure_) {
    transcript_.Add("start-up failed",
                    "[" + startupFailure_->Caption + "] " + startupFailure_->Text + " (exit code " +
                        std::to_string(startupFailure_->ExitCode) + ")",
                    true);
    if (step.phase == Phase::Station)
      return Error("the station did not start (\"" + startupFailure_->Text + "\")");
  }
  return true;
}

int ScriptRun::Execute(const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    current_ = &step;
    if (step.phase == Phase::Setup && scripted_) {
      Error("\"" + step.source + "\" must come before the station starts");
      break;
    }
    if ((step.phase == Phase::Station || step.phase == Phase::Startup) && !EnsureStarted(step))
      break;
    if (!step.run(*this)) {
      // A step that returns false without calling Error still counts as an error.
      errored_ = true;
      break;
    }
    // Checked after each step, so the message names the line that brought up the box or dialog.
    if (!view_.Unanswered.empty()) {
      Error(view_.Unanswered.front() + " came with no answer from the scenario");
      break;
    }
  }
  current_ = nullptr;
  // Leftover answers mean the station asked fewer questions than the scenario expected. After an
  // earlier error they are only a consequence, so they are not reported.
  if (!errored_ && !view_.YesNoAnswers.empty()) {
    Error(std::to_string(view_.YesNoAnswers.size()) + " queued answer(s) were never asked for");
  }
  // An error outranks failed expectations: a run with both returns 2, not 1.
  if (errored_) return 2;
  if (failedExpectations_ > 0) {
    transcript_.Say("FAIL: " + std::to_string(failedExpectations_) + " of " +
                    std::to_string(expectations_) + " expectations failed");
    return 1;
  }
  transcript_.Say("PASS: " + std::to_string(expectations_) + " expectations held");
  return 0;
}
