// A station's USB port ("Kelpa", 0x0403/0xDE50, 9600 baud) on a simulated
// bus, with its own log and a counting clock, for tests of the port, the
// recovery ladder and the link without a whole station.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "diag/diag_log.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_device_nodes.h"
#include "platform/sim/sim_ft_bus.h"
#include "usb/ftdi_access.h"

struct SimPortFixture {
  DiagLog diag;
  SimClock clock;
  SimFtBus bus;
  SimDeviceNodes nodes{bus};
  FTDIAccess port{diag, clock, nodes, bus, "Kelpa", 0x0403, 0xDE50, 9600};

  SimPortFixture() {
    clock.OnSleep = [this](int ms) { bus.NoteSleep(ms); };
  }

  // The board's chip as the station leaves it after programming.
  SimFtUnit& AddBoardUnit() { return bus.AddUnit(0x0403, 0xDE50, "Kelpa", "A1"); }

  std::vector<std::string> Log() const { return {diag.Lines().begin(), diag.Lines().end()}; }
  int CountLine(const std::string& line) const {
    return static_cast<int>(std::count(diag.Lines().begin(), diag.Lines().end(), line));
  }
  bool HasLine(const std::string& line) const { return CountLine(line) > 0; }
};
