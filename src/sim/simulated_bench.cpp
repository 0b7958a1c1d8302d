/*
 * Wires a board to one bus unit and feeds both from a clock's sleeps.
 */
#include "sim/simulated_bench.h"

#include "platform/sim/sim_clock.h"

SimulatedBench::SimulatedBench()
    : Unit(Bus.AddUnit(0x0403, 0x6001, "USB Serial", "", d2xx::FT_DEVICE_232R)),
      Board(Unit),
      Nodes(Bus) {}

void SimulatedBench::AttachClock(SimClock& clock) {
  // The handler already set is kept and runs first, so attaching adds to it.
  auto previous = clock.OnSleep;
  clock.OnSleep = [this, previous](int ms) {
    if (previous) previous(ms);
    Sleep(ms);
  };
}

void SimulatedBench::Sleep(int ms) {
  Bus.NoteSleep(ms);
  Board.Advance(ms);
}

void SimulatedBench::Advance(int ms) { Board.Advance(ms); }
