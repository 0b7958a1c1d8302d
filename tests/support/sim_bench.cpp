/*
 * Turns the bench's plain calls into what tests use: device-node answers, and helpers that report
 * a refused call as a test failure without stopping the test. The in-process bench forwards those
 * same calls to a simulator it owns.
 */
#include "support/sim_bench.h"

#include "sim/sim_board_control.h"

NodeFind SimBenchNodes::Find(int vendorId, int productId) {
  // The cast needs FindNode's numbers to match NodeFind's values.
  return static_cast<NodeFind>(bench_.FindNode(vendorId, productId));
}
// Only exactly 1 counts as disabled; any other result reads as enabled.
bool SimBenchNodes::IsDisabled() { return bench_.IsNodeDisabled() == 1; }
void SimBenchNodes::Enable() { bench_.EnableNode(); }
void SimBenchNodes::Restart() { bench_.RestartNode(); }

void SimBench::Set(const std::string& name, int64_t value) {
  EXPECT_EQ(SetValue(name.c_str(), value), 0) << "bench refused " << name << "=" << value;
}

void SimBench::Fail(FtCall call, d2xx::FT_STATUS status, int times, int skip) {
  EXPECT_EQ(FailNext(FtCallName(call), status, times, skip), 0) << FtCallName(call);
}

SimBoardReport SimBench::Report(int unit) {
  SimBoardReport report{};
  report.Size = sizeof report;
  EXPECT_EQ(Inspect(unit, &report), 0) << "no unit " << unit;
  return report;
}

std::vector<SimBoardFrame> SimBench::Frames() {
  std::vector<SimBoardFrame> frames;
  SimBoardFrame chunk[512];
  for (;;) {
    // Each pass starts after the frames already gathered: 600 frames come as 512, then 88, then 0
    // ends the loop. A negative result ends it too, without failing the test.
    const int n = Received(frames.size(), chunk, std::size(chunk));
    if (n <= 0) break;
    frames.insert(frames.end(), chunk, chunk + n);
  }
  return frames;
}

void PrintTo(const BenchKind& kind, std::ostream* out) { *out << kind.Name; }

std::string BenchKindName(const ::testing::TestParamInfo<BenchKind>& info) {
  return info.param.Name;
}

namespace {

class InProcessBench : public SimBench {
 public:
  FtDriver& Driver() override { return control_.Driver(); }

// params and args bring their own parentheses, so each listed function expands to an override and
// a matching call.
#define IN_PROCESS_CALL(result, name, params, args) \
  result name params override { return control_.name args; }
  SIM_BOARD_FUNCTIONS(IN_PROCESS_CALL)
#undef IN_PROCESS_CALL

 private:
  SimBoardControl control_;
};

}  // namespace

std::unique_ptr<SimBench> MakeInProcessBench() { return std::make_unique<InProcessBench>(); }
