// The board simulator as a driver library: the D2XX calls the station
// makes, with our own signatures, over one simulated bench per process,
// and the bench's own calls (sim_board_api.h) as SimBoard_<name>. Loaded
// in place of the vendor's library, it runs the station, and the loader
// in front of it, without a board.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <type_traits>

#include "platform/d2xx_loader/d2xx_functions.h"
#include "sim/sim_board_api.h"
#include "sim/sim_board_control.h"

#define D2XX_SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The driver may be called from any thread; the bench is not built for
// that, so every call takes this lock.
std::mutex& BenchLock() {
  static std::mutex lock;
  return lock;
}

// The process's bench, made on first use. D2XX_SIM_BOARD holds settings
// for it (SimBoard_Configure's form), so that a station started on this
// library can meet a board other than the default one.
SimBoardControl& Bench() {
  static std::unique_ptr<SimBoardControl> bench;
  if (!bench) {
    bench = std::make_unique<SimBoardControl>();
    if (const char* settings = std::getenv("D2XX_SIM_BOARD")) {
      char error[256];
      if (bench->Configure(settings, error, sizeof error) != 0)
        std::fprintf(stderr, "d2xx_sim: D2XX_SIM_BOARD not used: %s\n", error);
    }
  }
  return *bench;
}

}  // namespace

#define D2XX_SIM_DRIVER_CALL(name, params, args)         \
  D2XX_SIM_EXPORT d2xx::FT_STATUS D2XX_API name params { \
    const std::lock_guard<std::mutex> hold(BenchLock()); \
    return Bench().Driver().name args;                   \
  }
D2XX_FUNCTIONS(D2XX_SIM_DRIVER_CALL)
#undef D2XX_SIM_DRIVER_CALL

#define D2XX_SIM_BENCH_CALL(result, name, params, args)  \
  D2XX_SIM_EXPORT result SimBoard_##name params {        \
    const std::lock_guard<std::mutex> hold(BenchLock()); \
    return Bench().name args;                            \
  }
SIM_BOARD_FUNCTIONS(D2XX_SIM_BENCH_CALL)
#undef D2XX_SIM_BENCH_CALL

// Every export matches the declaration its caller resolves it by.
#define D2XX_SIM_CHECK_DRIVER(name, params, args) \
  static_assert(std::is_same_v<decltype(&name), d2xx_fn::name>, #name);
D2XX_FUNCTIONS(D2XX_SIM_CHECK_DRIVER)
#undef D2XX_SIM_CHECK_DRIVER
#define D2XX_SIM_CHECK_BENCH(result, name, params, args) \
  static_assert(std::is_same_v<decltype(&SimBoard_##name), sim_board_fn::name>, #name);
SIM_BOARD_FUNCTIONS(D2XX_SIM_CHECK_BENCH)
#undef D2XX_SIM_CHECK_BENCH
