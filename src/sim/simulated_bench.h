// A simulated bench ready for a station: an FTDI bus with the board's chip
// (unprogrammed: 0x0403/0x6001 "USB Serial"), the board behind it and the
// system's device nodes of the bus. Put Driver() and Nodes() into the
// station's Platform. The world must outlive the station: the station's
// port closes its unit when it is destroyed.
#pragma once

#include "platform/sim/sim_device_nodes.h"
#include "platform/sim/sim_ft_bus.h"
#include "sim/board_simulator.h"

class SimClock;

class SimulatedBench {
 public:
  SimulatedBench();
  SimulatedBench(const SimulatedBench&) = delete;
  SimulatedBench& operator=(const SimulatedBench&) = delete;

  SimFtBus Bus;
  SimFtUnit& Unit;
  BoardSimulator Board;
  SimDeviceNodes Nodes;

  FtDriver& Driver() { return Bus; }

  // The clock's sleeps bring dropped units back and move the board's time.
  // The world must outlive the clock's use.
  void AttachClock(SimClock& clock);
  // One sleep of the station's clock, as AttachClock passes it on.
  void Sleep(int ms);
  // Time passes without a sleep of the station (a scripted run's ticks).
  void Advance(int ms);
};
