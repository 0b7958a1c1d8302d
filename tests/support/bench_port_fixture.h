// The station's USB port ("Kelpa", 0x0403/0xDE50, 9600 baud) on a
// simulated bench of either kind (sim_bench.h), with its own log and a
// counting clock whose sleeps reach the bench.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "diag/diag_log.h"
#include "platform/sim/sim_clock.h"
#include "support/sim_bench.h"
#include "usb/ftdi_access.h"

struct BenchPortFixture {
  DiagLog diag;
  SimClock clock;
  std::unique_ptr<SimBench> bench;
  FTDIAccess port;  // after the bench: it closes its unit when destroyed

  explicit BenchPortFixture(const BenchKind& kind)
      : bench(kind.Make()), port{diag,    clock,  bench->Nodes(), bench->Driver(),
                                 "Kelpa", 0x0403, 0xDE50,         9600} {
    clock.OnSleep = [this](int ms) { bench->Sleep(ms); };
  }
  // The board as the station leaves it after programming and the operator
  // plugs it in again: the bench's unit presents 0x0403/0xDE50 "Kelpa"
  // with this chip serial. The port is closed and the log empty.
  bool ProgrammedAndReplugged(const char* chipSerial = "A1") {
    const bool programmed = port.ProgramEeprom("Kelpa", chipSerial);
    port.Close();
    const bool plugged = bench->Plug(0) == 0;
    diag.Clear();
    return programmed && plugged;
  }

  std::vector<std::string> Log() const { return {diag.Lines().begin(), diag.Lines().end()}; }
  int CountLine(const std::string& line) const {
    return static_cast<int>(std::count(diag.Lines().begin(), diag.Lines().end(), line));
  }
  bool HasLine(const std::string& line) const { return CountLine(line) > 0; }
};
