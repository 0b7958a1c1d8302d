/*
 * Joins one bus unit, a board and device nodes, and passes a clock's sleeps to the bus first and
 * then to the board.
 */
#include "sim/sim_world.h"

#include "platform/sim/sim_clock.h"

SimWorld::SimWorld()
    : Unit(Bus.AddUnit(0x0403, 0x6001, "USB Serial", "", d2xx::FT_DEVICE_232R)),
      Board(Unit),
      Nodes(Bus) {}

void SimWorld::AttachClock(SimClock& clock) {
  auto previous = clock.OnSleep;
  clock.OnSleep = [this, previous](int ms) {
    if (previous) previous(ms);
    Sleep(ms);
  };
}

void SimWorld::Sleep(int ms) {
  Bus.NoteSleep(ms);
  Board.Advance(ms);
}

void SimWorld::Advance(int ms) { Board.Advance(ms); }
