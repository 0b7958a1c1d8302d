// core_tests runs the shared bench cases on the simulator in this process;
// the loader test program (tests/loader_sim) runs them on the simulator
// library.
#include "support/sim_bench.h"

std::vector<BenchKind> BenchKinds() { return {{"InProcess", &MakeInProcessBench}}; }
