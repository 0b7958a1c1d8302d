// What the station and its stages, below the engine, may ask of the stage
// engine: to end the board run at once. The engine (sequence/engine.cpp)
// gives itself to Station::Engine as it starts; the failure report is the
// one caller, so that a Failed click between ticks ends the run there and
// then, before any further tick.
#pragma once

struct Station;

class RunControl {
 public:
  virtual ~RunControl() = default;
  // The rows left are skipped: the last row becomes current with Next
  // taken, and the next tick returns to the welcome row.
  virtual void EndRun(Station& s) const = 0;
};
