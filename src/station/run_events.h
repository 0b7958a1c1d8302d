// How each board run goes, as data: the engine, the failure report and
// finishing up publish these events on the station's RunEvents list, and
// whoever follows the runs (the run records, a harness, a printed label, the
// factory's message bus) listens there. A listener sees copies of what the
// station knew at the moment, never the station itself, and changes
// nothing the operator sees.
//
// Thread: every event is published on the thread that drives the station
// (in the program the window's thread, whose timers and clicks step the
// engine; in a test the test's own). A listener that reaches a window from
// another thread posts to the window's thread first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "link/board_status.h"
#include "platform/listener_list.h"
#include "station/product_config.h"

enum class RunEnd { Passed, Failed, Abandoned };

// How a run ended, as data: the failure as passed in and as shown, and for
// a board whose self test failed its code and the report's words for it.
struct RunEnding {
  RunEnd End = RunEnd::Abandoned;
  std::string Reason;
  std::string Report;
  std::optional<int32_t> SelfTestCode;
  std::string SelfTestReason;  // the report's heading and code line, on one line
};

enum class RunSequence { NewBoard, Retest };

// Program or Test started a run (still on its welcome row).
struct RunBegun {
  RunSequence Sequence = RunSequence::NewBoard;
  ProductConfig Variant;  // the chosen row of the product configuration
  std::string
      ChipSerial;  // the USB chip's serial the run programs: the operator's or the variant's
  std::string ConfigFile;  // the product configuration it was chosen from
};

// The engine made a row current (a welcome row again after a run ends).
struct RowEntered {
  const char* StageId = "";  // the row's stable id (StageEntry::Id)
  std::string Title;         // as the window shows it ("&&" shown as "&")
  bool WelcomeRow = false;
};

// What the board has reported so far. Published just before each
// RowEntered, so it holds the reports as the row begins.
struct BoardReported {
  BoardReports Board;
};

// A line of the diagnostic log, as it is added.
struct LogLine {
  std::string Text;
};

// What the station knew of the run as it ended.
struct RunFacts {
  BoardReports Board;
  int32_t SerialToAssign = 0;  // the number the serial stage was to give (0: none)
  std::string PartNumberNow;   // the variant chosen at the end (the operator may change it)
};

// The run has its verdict; published before the Passed notice or the
// Failed window shows. Failed also comes from a Failed click outside a run,
// Abandoned from a switch of tables.
struct RunEnded {
  RunEnding Ending;
  RunFacts Facts;
};

using RunEvent = std::variant<RunBegun, RowEntered, BoardReported, LogLine, RunEnded>;

// The station's list of run listeners. Add returns the registration; the
// listener hears every event until it drops it.
using RunEvents = ListenerList<const RunEvent&>;
