#include "sequence/engine.h"

#include "flashtool/flash_tool_stages.h"
#include "flashtool/step_flash_tool.h"
#include "serial/serial_stage.h"
#include "stages/stage_actions.h"
#include "station/run_observer.h"
#include "station/station.h"
#include "station/station_view.h"

namespace {
// Rows both tables share, defined once.
constexpr StageEntry kProgramUsbRow = {"Program the USB Interface", "Programming the Serial EEPROM",
                                       ProgramUsbInterface};
constexpr StageEntry kStartAndTestRow = {
    "Start && test the board", "Checking that the USB interface / board is functioning ...",
    StartAndTestBoard};
constexpr StageEntry kSelfTestRow = {"Reset && selftest the board", "Running board Self Test ...",
                                     ResetAndSelfTest};
constexpr StageEntry kCheckLinkRow = {"Check the link", "Checking the USB link for errors ...",
                                      CheckLink};
constexpr StageEntry kCheckCcTalkRow = {
    "Check the board", "Checking that the cctalk interface is functioning ...", CheckCcTalk};
constexpr StageEntry kCheckMeterRow = {
    "Check the board", "Checking that the meter interface is functioning ...", CheckMeter};
constexpr StageEntry kSetSerialRow = {"Set Serial Numner",
                                      "Setting the correct serial number in the Dornick ...",
                                      SetSerialNumberStage};
constexpr StageEntry kFinishUpRow = {"Finishing up", "Analysing any error ...", FinishUp};
}  // namespace

// clang-format off
const StageEntry NewBoardSequence[kNewBoardRows] = {
    {"Start the programming && test of a New Dornick Board",
     "1. Check the part number at the top right is correct\r\n2. Check the serial number is correct\r\n3. Plug the power lead onto the Dornick board\r\n4. Plug the programming and USB leads into the sockets\r\n      on the edge of the Dornick board.\r\n5. Click Program at the bottom left of this window.\r\n\r\n   To switch to testing (or retesting) already programmed Dornicks,\r\n        click Test at the bottom of the window",
     IdleStage},
    {"Program the embedded H8",
     "Starting the \"FLASHSimple\" program",
     StartFlashTool},
    {"Program the embedded H8",
     "The firmware is being downloaded to the Dornick board by the FLASHSimple program.\r\nWhile it is programming the Dornick board, plug the RS232, MDB, and Input/output\r\n                  and the cctalk and meter test leads into the board.\r\n\r\nI am controlling the FLASHSimple program, but if something strange goes wrong,\r\n    first click the Failed button at the bottom of this window,\r\n    and then get the FLASHSimple program to exit.",
     WaitForFlashTool},
    {"Start && test the board",
     "1. Remove the programming lead.\r\n2. Check that the red LED starts flashing.\r\n   and then click Next at the bottom left of this window.",
     nullptr},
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
     nullptr},
};

const StageEntry RetestSequence[kRetestRows] = {
    {"Testing an already programmed (or repaired) Dornick Board",
     "1. Check the part number at the top right is correct\r\n2. Check the serial number is correct\r\n3. Plug the power lead onto the Dornick board and check the red LED flashes.\r\n4. Plug the USB lead into the socket on the edge of the Dornick board.\r\n5. Plug the RS232, MDB, Input/output, cctalk and meter leads into the board.\r\n6. Click Test at the bottom of this window.\r\n\r\n   To switch to programming Dornicks\r\n        click Program at the bottom of the window",
     IdleStage},
    kProgramUsbRow,
    kStartAndTestRow,
    kSelfTestRow,
    kCheckLinkRow,
    kCheckCcTalkRow,
    kCheckMeterRow,
    {"Manual switch check",
     "Overwritten by function ...",
     ManualSwitchCheck},
    kSetSerialRow,
    kFinishUpRow,
    {nullptr,
     "*** Check the green LED is now flashing. ***\r\n\r\n    Then remove all leads from the programmed and tested Dornick Board.\r\n\r\n    When you are ready to do the next board click Next",
     nullptr},
};
// clang-format on

bool IdleStage(Station&) { return false; }

const char* StageTitle(const Station& s, const StageEntry& row) {
  return row.Title ? row.Title : s.FinalStageText;
}

void ShowCurrentStage(Station& s) {
  s.view.SetComment(StageTitle(s, *s.CurrentStage));
  s.view.SetProgress(s.CurrentStage->Instruction);
}

void EngineStart(Station& s) {
  s.RetestMode = Station::kNewBoardTable;
  s.CurrentStage = &NewBoardSequence[0];
  s.LastStage = &NewBoardSequence[kNewBoardRows - 1];
  s.NextPressed = 0;
  s.StageElapsedMs = 0;
  // Row 0 has an action: Next starts disabled, as on every such row.
  s.view.SetNextEnabled(false);
  ShowCurrentStage(s);
}

namespace {
constexpr int kTickMs = 100;

void MoveOn(Station& s) {
  s.NextPressed = 0;
  // An action may have moved CurrentStage itself (a failure report sets it
  // to LastStage), so count from where it stands now.
  const StageEntry* next = s.CurrentStage + 1;
  if (s.CurrentStage == s.LastStage) {
    s.view.SetRunButtonsVisible(true);
    if (s.RetestMode == Station::kNewBoardTable) {
      next = &NewBoardSequence[0];
      s.LastStage = &NewBoardSequence[kNewBoardRows - 1];
      s.view.Focus(MainButton::NewButton);
    } else {
      next = &RetestSequence[0];
      s.LastStage = &RetestSequence[kRetestRows - 1];
      s.view.Focus(MainButton::RetestButton);
    }
    s.view.SetSerNoCaption("Auto");
    s.view.SetSerNoColor(colors::MoneyGreen);
    s.view.SetSerNoHint("Serial number for next card");
    s.view.HidePassed();
  }
  s.CurrentStage = next;
  if (s.CurrentStage->Action) {
    s.view.SetNextEnabled(false);
  } else {
    s.view.SetNextEnabled(true);
    s.view.Focus(MainButton::NextButton);
  }
  ShowCurrentStage(s);
  s.StageElapsedMs = 0;
  if (s.Runs) s.Runs->RowEntered(s);
}

// Program while the retest table is active (or Test while the new-board
// table is) only switches tables; otherwise it starts a run.
void RunButtonClick(Station& s, uint8_t mode) {
  if (s.RetestMode != mode) {
    if (s.Runs) s.Runs->RunEnded(s, {RunEnd::Abandoned, {}, {}, std::nullopt, {}});
    s.RetestMode = mode;
    s.CurrentStage = s.LastStage;
    s.NextPressed = 1;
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

void ActionTimerTimer(Station& s) {
  if (s.FlashToolState == Station::kToolRunning) StepFlashTool(s);
  bool done = false;
  if (s.CurrentStage->Action) done = s.CurrentStage->Action(s);
  if (done || s.NextPressed) {
    MoveOn(s);
  } else {
    s.StageElapsedMs += kTickMs;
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
  const StageEntry* welcome =
      s.RetestMode == Station::kNewBoardTable ? &NewBoardSequence[0] : &RetestSequence[0];
  return s.CurrentStage == welcome && !s.NextPressed && s.FlashToolState != Station::kToolRunning;
}

void BeginBoardRun(Station& s) {
  s.SetSegmentState(3);
  s.BoardStatus.CardSerialNumber = 0;
  s.view.SetSerNoHint("Serial number for card");
  if (s.Runs) s.Runs->RunBegun(s);
}
