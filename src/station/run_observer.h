// Told how each board run goes, for whoever keeps records of the runs. The
// engine, the failure report and finishing up call it at the moments below;
// it only reads the station and changes nothing the operator sees.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct Station;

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

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // Program or Test started a run (still on row 0).
  virtual void RunBegun(const Station& s) = 0;
  // The engine made a row current (row 0 again after a run ends).
  virtual void RowEntered(const Station& s) = 0;
  // The run has its verdict; called before the Passed notice or the Failed
  // window shows. Failed also comes from a Failed click outside a run.
  virtual void RunEnded(const Station& s, const RunEnding& ending) = 0;
};
