// A simulated bench for the cases that run on both FTDI drivers: the
// simulator in this process, or the simulator library (libd2xx_sim)
// loaded through the run-time loader as the vendor's library would be.
// A shared case sets the bench up and looks at it only through the
// bench's calls (sim/sim_board_api.h), so it runs unchanged on both.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/device_nodes.h"
#include "platform/ft_driver.h"
#include "platform/sim/sim_ft_bus.h"
#include "sim/sim_board_api.h"

class SimBench;

// The system's device nodes of the bench, through its node calls.
class SimBenchNodes : public DeviceNodes {
 public:
  explicit SimBenchNodes(SimBench& bench) : bench_(bench) {}
  NodeFind Find(int vendorId, int productId) override;
  bool IsDisabled() override;
  void Enable() override;
  void Restart() override;

 private:
  SimBench& bench_;
};

class SimBench {
 public:
  SimBench() = default;
  virtual ~SimBench() = default;
  SimBench(const SimBench&) = delete;
  SimBench& operator=(const SimBench&) = delete;

  // The driver the station's port is given. The in-process bench's driver
  // is replaced by Reset: take it again after one.
  virtual FtDriver& Driver() = 0;
  DeviceNodes& Nodes() { return nodes_; }

#define SIM_BENCH_CALL(result, name, params, args) virtual result name params = 0;
  SIM_BOARD_FUNCTIONS(SIM_BENCH_CALL)
#undef SIM_BENCH_CALL

  // The calls above for a test: a refusal fails the test.
  void Set(const std::string& name, int64_t value);
  void Fail(FtCall call, d2xx::FT_STATUS status, int times = 1, int skip = 0);
  SimBoardReport Report(int unit = 0);
  std::vector<SimBoardFrame> Frames();  // every frame the board received

 private:
  SimBenchNodes nodes_{*this};
};

// One way of making a bench, named for the test names.
struct BenchKind {
  const char* Name;
  std::unique_ptr<SimBench> (*Make)();
};
void PrintTo(const BenchKind& kind, std::ostream* out);
std::string BenchKindName(const ::testing::TestParamInfo<BenchKind>& info);

// The benches this test program runs the shared cases on. Each program
// that compiles the shared cases defines it once: core_tests with the
// in-process bench, the loader test program with the loaded library.
std::vector<BenchKind> BenchKinds();

// The simulator in this process, behind the same calls.
std::unique_ptr<SimBench> MakeInProcessBench();

// Runs a parameterised suite on every bench of BenchKinds().
#define INSTANTIATE_BENCH_SUITE(suite) \
  INSTANTIATE_TEST_SUITE_P(Sim, suite, ::testing::ValuesIn(BenchKinds()), BenchKindName)
