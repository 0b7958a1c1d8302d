// Told how each board run goes, for whoever keeps records of the runs. The
// engine, the failure report and finishing up call it at the moments below;
// it only reads the station and changes nothing the operator sees.
#pragma once

#include <string>

struct Station;

enum class RunEnd { Passed, Failed, Abandoned };

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // Program or Test started a run (still on row 0).
  virtual void RunBegun(const Station& s) = 0;
  // The engine made a row current (row 0 again after a run ends).
  virtual void RowEntered(const Station& s) = 0;
  // The run has its verdict; called before the Passed notice or the Failed
  // window shows. Failed also comes from a Failed click outside a run.
  // reason and report: the failure as passed in and as shown.
  virtual void RunEnded(const Station& s, RunEnd end, const std::string& reason,
                        const std::string& report) = 0;
};
