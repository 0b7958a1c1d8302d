#include "sequence/engine.h"

#include <iterator>

#include "flashtool/flash_tool_stages.h"
#include "flashtool/step_flash_tool.h"
#include "sequence/tick_driver.h"
#include "serial/serial_stage.h"
#include "stages/check_cc_talk.h"
#include "stages/check_link.h"
#include "stages/check_meter.h"
#include "stages/finish_up.h"
#include "stages/manual_switch_check.h"
#include "stages/program_usb_interface.h"
#include "stages/reset_and_self_test.h"
#include "stages/start_and_test_board.h"
#include "station/run_control.h"
#include "station/run_events.h"
#include "station/run_publishing.h"
#include "station/station.h"
#include "station/station_view.h"

namespace {
// Rows both tables share, defined once.
constexpr StageEntry kProgramUsbRow = {"Program the USB Interface", "Programming the Serial EEPROM",
                                       ProgramUsbInterface, "program-usb"};
constexpr StageEntry kStartAndTestRow = {
    "Start && test the board", "Checking that the USB interface / board is functioning ...",
    StartAndTestBoard, "start-and-test"};
constexpr StageEntry kSelfTestRow = {"Reset && selftest the board", "Running board Self Test ...",
                                     ResetAndSelfTest, "self-test"};
constexpr StageEntry kCheckLinkRow = {"Check the link", "Checking the USB link for errors ...",
                                      CheckLink, "check-link"};
constexpr StageEntry kCheckCcTalkRow = {"Check the board",
                                        "Checking that the cctalk interface is functioning ...",
                                        CheckCcTalk, "check-cctalk"};
constexpr StageEntry kCheckMeterRow = {"Check the board",
                                       "Checking that the meter interface is functioning ...",
                                       CheckMeter, "check-meter"};
constexpr StageEntry kSetSerialRow = {"Set Serial Numner",
                                      "Setting the correct serial number in the Dornick ...",
                                      SetSerialNumberStage, kSetSerialStageId};
constexpr StageEntry kFinishUpRow = {"Finishing up", "Analysing any error ...", FinishUp,
                                     "finish-up"};
}  // namespace

// clang-format off
const StageEntry NewBoardSequence[] = {
    {"Start the programming && test of a New Dornick Board",
     "1. Check the part number at the top right is correct\r\n2. Check the serial number is correct\r\n3. Plug the power lead onto the Dornick board\r\n4. Plug the programming and USB leads into the sockets\r\n      on the edge of the Dornick board.\r\n5. Click Program at the bottom left of this window.\r\n\r\n   To switch to testing (or retesting) already programmed Dornicks,\r\n        click Test at the bottom of the window",
     IdleStage, "welcome-new-board"},
    {"Program the embedded H8",
     "Starting the \"FLASHSimple\" program",
     StartFlashTool, "start-flash-tool"},
    {"Program the embedded H8",
     "The firmware is being downloaded to the Dornick board by the FLASHSimple program.\r\nWhile it is programming the Dornick board, plug the RS232, MDB, and Input/output\r\n                  and the cctalk and meter test leads into the board.\r\n\r\nI am controlling the FLASHSimple program, but if something strange goes wrong,\r\n    first click the Failed button at the bottom of this window,\r\n    and then get the FLASHSimple program to exit.",
     WaitForFlashTool, "wait-for-flash-tool"},
    {"Start && test the board",
     "1. Remove the programming lead.\r\n2. Check that the red LED starts flashing.\r\n   and then click Next at the bottom left of this window.",
     nullptr, "remove-programming-lead"},
    kProgramUsbRow,
    kStartAndTestRow,
    kSelfTestRow,
    kCheckLinkRow,
    kCheckCcTalkRow,
    kCheckMeterRow,
    kSetSerialRow,
    kFinishUpRow,
    {nullptr,
     "1. Check the green LED is now flashing.\r\n2. Remove all leads from the programmed and tested Dornick Board.\r\n\r\n   When you are ready to do the next board click Next",
     nullptr, "result-new-board"},
};

const StageEntry RetestSequence[] = {
    {"Testing an already programmed (or repaired) Dornick Board",
     "1. Check the part number at the top right is correct\r\n2. Check the serial number is correct\r\n3. Plug the power lead onto the Dornick board and check the red LED flashes.\r\n4. Plug the USB lead into the socket on the edge of the Dornick board.\r\n5. Plug the RS232, MDB, Input/output, cctalk and meter leads into the board.\r\n6. Click Test at the bottom of this window.\r\n\r\n   To switch to programming Dornicks\r\n        click Program at the bottom of the window",
     IdleStage, "welcome-retest"},
    kProgramUsbRow,
    kStartAndTestRow,
    kSelfTestRow,
    kCheckLinkRow,
    kCheckCcTalkRow,
    kCheckMeterRow,
    {"Manual switch check",
     "Overwritten by function ...",
     ManualSwitchCheck, "manual-switch-check"},
    kSetSerialRow,
    kFinishUpRow,
    {nullptr,
     "*** Check the green LED is now flashing. ***\r\n\r\n    Then remove all leads from the programmed and tested Dornick Board.\r\n\r\n    When you are ready to do the next board click Next",
     nullptr, "result-retest"},
};
// clang-format on
const int kNewBoardRows = static_cast<int>(std::size(NewBoardSequence));
const int kRetestRows = static_cast<int>(std::size(RetestSequence));

StageResult IdleStage(Station&) { return StageResult::Wait(); }

const char* StageTitle(const Station& s, const StageEntry& row) {
  return row.Title ? row.Title : s.Run.FinalStageText.c_str();
}

void ShowCurrentStage(Station& s) {
  s.view.SetComment(StageTitle(s, *s.CurrentStage));
  s.view.SetProgress(s.CurrentStage->Instruction);
}

namespace {
const StageEntry* WelcomeRow(uint8_t mode) {
  return mode == Station::kNewBoardTable ? &NewBoardSequence[0] : &RetestSequence[0];
}
const StageEntry* LastRow(uint8_t mode) {
  return mode == Station::kNewBoardTable ? &NewBoardSequence[kNewBoardRows - 1]
                                         : &RetestSequence[kRetestRows - 1];
}

bool IsWelcomeRow(const StageEntry* row) {
  return row == &NewBoardSequence[0] || row == &RetestSequence[0];
}

// The engine's moves: the position in the tables changes only here.

// Ends the run at once, also from a click between ticks: the last row
// becomes current with Next taken, so the next tick moves past the end of
// the table and returns to its welcome row. The rows left are skipped.
void EndRun(Station& s) {
  s.CurrentStage = s.LastStage;
  s.NextPressed = 1;
}

// The engine as the failure report, below it, sees it.
class EngineRunControl final : public RunControl {
 public:
  void EndRun(Station& s) const override { ::EndRun(s); }
};
const EngineRunControl kEngineRunControl;

// Program while the retest table is active (or Test while the new-board
// table is): the next tick returns to the welcome row of the other table.
void SwitchTables(Station& s, uint8_t mode) {
  s.RetestMode = mode;
  EndRun(s);
}

// The row after the current one, or past the table's end the welcome row
// of the active table, with the run buttons back.
const StageEntry* NextRow(Station& s) {
  // An action may have moved CurrentStage itself (a failure report ends the
  // run), so count from where it stands now.
  if (s.CurrentStage != s.LastStage) return s.CurrentStage + 1;
  s.view.SetRunButtonsVisible(true);
  s.LastStage = LastRow(s.RetestMode);
  s.view.Focus(s.RetestMode == Station::kNewBoardTable ? MainButton::NewButton
                                                       : MainButton::RetestButton);
  ShowAutomaticSerialNumber(s.view);
  s.view.HidePassed();
  return WelcomeRow(s.RetestMode);
}

// Makes the next row current and shows it.
void MoveOn(Station& s) {
  s.NextPressed = 0;
  s.CurrentStage = NextRow(s);
  if (s.CurrentStage->Action) {
    s.view.SetNextEnabled(false);
  } else {
    s.view.SetNextEnabled(true);
    s.view.Focus(MainButton::NextButton);
  }
  ShowCurrentStage(s);
  s.StageElapsedMs = 0;
  s.Events.Notify(BoardReported{s.Run.Board});
  s.Events.Notify(RowEntered{s.CurrentStage->Id, LabelText(StageTitle(s, *s.CurrentStage)),
                             IsWelcomeRow(s.CurrentStage)});
}

// Program while the retest table is active (or Test while the new-board
// table is) only switches tables; otherwise it starts a run.
void RunButtonClick(Station& s, uint8_t mode) {
  if (s.RetestMode != mode) {
    PublishRunEnded(s, {RunEnd::Abandoned, {}, {}, std::nullopt, {}});
    SwitchTables(s, mode);
    return;
  }
  if (s.SelectedConfig != 0) {
    BeginBoardRun(s);
    s.NextPressed = 1;
    s.view.SetRunButtonsVisible(false);
    return;
  }
  s.view.MessageBox("Valid configuration not chosen", "Error", MessageButtons::Ok);
}
}  // namespace

void EngineStart(Station& s) {
  s.Engine = &kEngineRunControl;
  s.RetestMode = Station::kNewBoardTable;
  s.CurrentStage = WelcomeRow(s.RetestMode);
  s.LastStage = LastRow(s.RetestMode);
  s.NextPressed = 0;
  s.StageElapsedMs = 0;
  // Row 0 has an action: Next starts disabled, as on every such row.
  s.view.SetNextEnabled(false);
  ShowCurrentStage(s);
}

void ActionTimerTimer(Station& s) {
  if (s.FlashToolState == FlashToolStatus::Running) StepFlashTool(s);
  StageResult result = StageResult::Wait();
  if (s.CurrentStage->Action) result = s.CurrentStage->Action(s);
  // A failed unit's run ends here. The failure report has ended it already,
  // at once, as a Failed click between ticks needs; ending it again changes
  // nothing, and a unit's failure ends its run whatever reported it.
  if (result.IsFailed()) EndRun(s);
  if (result || s.NextPressed) {
    MoveOn(s);
  } else {
    s.StageElapsedMs += TickDriver::kActionPeriodMs;
  }
}

// Next is for the rows that wait for the operator. On a row with an action
// (the welcome row above all, where it would start a run without a chosen
// variant) a click that reaches it anyway is ignored.
void NextButtonClick(Station& s) {
  if (s.CurrentStage->Action) return;
  s.NextPressed = 1;
}
void NewButtonClick(Station& s) { RunButtonClick(s, Station::kNewBoardTable); }
void RetestButtonClick(Station& s) { RunButtonClick(s, Station::kRetestTable); }

bool EngineIdle(const Station& s) {
  return s.CurrentStage == WelcomeRow(s.RetestMode) && !s.NextPressed &&
         s.FlashToolState != FlashToolStatus::Running;
}

void BeginBoardRun(Station& s) {
  // A new run from its first step, wherever the last run left its stages
  // (a failure leaves them part way), and with nothing reported yet. The
  // last board's reports are kept until now, so a Failed click between runs
  // repeats its self test; a new board that fails before its own (in the
  // flash tool rows) must not be reported or recorded with them.
  s.Run = BoardRunState{};
  s.SetSegmentState(3);
  s.view.SetSerNoHint("Serial number for card");
  s.Events.Notify(RunBegun{
      s.RetestMode == Station::kRetestTable ? RunSequence::Retest : RunSequence::NewBoard,
      s.Selected(), s.HasSelectedChipSerial ? s.SelectedChipSerial : s.Selected().ChipSerial,
      s.ConfigFilePath});
}
