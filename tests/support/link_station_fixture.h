// A station whose board link runs over a RecordingPort played by a
// ScriptedBoard, positioned on one row of a stage table.
#pragma once

#include <memory>

#include "link/board_reply.h"
#include "link/usb_surla.h"
#include "support/recording_port.h"
#include "support/scripted_board.h"
#include "support/station_fixture.h"
#include "usb/ftdi_access.h"

struct LinkStationFixture : StationFixture {
  std::unique_ptr<RecordingPort> port;
  ScriptedBoard board;

  ~LinkStationFixture() {
    if (station) station->BoardLink.reset();
  }

  // The station as the USB chip stage leaves it: link live, log on.
  Station& MakeLinked() {
    Station& s = Make();
    port = std::make_unique<RecordingPort>(s.Diag, clock, unmanagedNodes);
    s.BoardLink = std::make_unique<USBSurla>(*port, s.Diag);
    s.BoardLink->Handler = [&s](uint16_t code, uint32_t value) {
      OnBoardReply(s.Run.Board, s.Diag, code, value);
    };
    board.Attach(*port);
    s.LinkActive = 1;
    s.UsbPort->IsOpen = 1;
    s.Diag.DiagLogEnabled = true;
    return s;
  }

  // Puts the engine on row `index` of a table (new-board or retest).
  void PlaceOn(const StageEntry* table, int rows, int index) {
    Station& s = *station;
    s.RetestMode = table == RetestSequence ? 1 : 0;
    s.CurrentStage = &table[index];
    s.LastStage = &table[rows - 1];
    s.StageElapsedMs = 0;
    s.NextPressed = 0;
  }
  void PlaceOnNewBoardRow(int index) { PlaceOn(NewBoardSequence, kNewBoardRows, index); }
  void PlaceOnRetestRow(int index) { PlaceOn(RetestSequence, kRetestRows, index); }

  // The link timer's poll (while the link is live), then one engine tick.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      LinkTick();
      Tick();
    }
  }

  // Steps until the engine leaves `row` or `limit` steps have run; the
  // number of steps taken (the last one being the step that left the row).
  int StepUntilLeft(const StageEntry* row, int limit) {
    for (int i = 1; i <= limit; ++i) {
      Step();
      if (station->CurrentStage != row) return i;
    }
    return -1;
  }

  bool Failed() const { return !view.FailureReports.empty(); }
  std::string FailureText() const {
    return view.FailureReports.empty() ? "" : view.FailureReports.back();
  }
  bool LogHas(const std::string& line) const {
    for (const auto& l : station->Diag.Lines())
      if (l == line) return true;
    return false;
  }
  int LogCount(const std::string& line) const {
    int n = 0;
    for (const auto& l : station->Diag.Lines()) n += l == line;
    return n;
  }
};

inline std::string Reason(const std::string& text) { return "Failure reason is: " + text; }
