// The simulated bench behind the calls of sim_board_api.h: one SimulatedBench
// that a test or the driver library built from the simulator sets up,
// disturbs and inspects through plain C-shaped calls. The library keeps
// one control per process and exports its calls; tests in this process
// call the same methods, so both run the same code.
#pragma once

#include <memory>
#include <string>

#include "sim/sim_board_api.h"
#include "sim/simulated_bench.h"

class SimBoardControl {
 public:
  SimBoardControl();
  ~SimBoardControl();
  SimBoardControl(const SimBoardControl&) = delete;
  SimBoardControl& operator=(const SimBoardControl&) = delete;

  // The bench as it is now; Reset replaces it, so these change then.
  SimulatedBench& World() { return *world_; }
  FtDriver& Driver() { return world_->Bus; }

#define SIM_BOARD_METHOD(result, name, params, args) result name params;
  SIM_BOARD_FUNCTIONS(SIM_BOARD_METHOD)
#undef SIM_BOARD_METHOD

 private:
  // Checks one setting and, with apply, makes it; empty when it is good,
  // otherwise why not.
  std::string Setting(const std::string& name, int64_t value, bool apply);
  SimFtUnit* UnitAt(int index) const;

  std::unique_ptr<SimulatedBench> world_;
};
