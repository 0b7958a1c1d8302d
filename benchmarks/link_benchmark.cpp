// Throughput of the board link's receive path and the CPU cost of one
// complete link test ("Check the link", the real stage under the engine's
// ticks) against the simulated board.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "diag/diag_log.h"
#include "link/board_reply.h"
#include "link/usb_surla.h"
#include "platform/absent/absent_hardware.h"
#include "platform/sim/sim_clock.h"
#include "sim/simulated_bench.h"
#include "support/link_stage_fixture.h"
#include "usb/ftdi_access.h"

namespace {

// A port whose reads hand out one prepared byte stream, 4080 bytes at a
// time, so only the link's own work is measured.
class StreamPort : public USBAccess {
 public:
  StreamPort(DiagLog& diag, Clock& clock, DeviceNodes& nodes)
      : USBAccess(diag, clock, nodes, "Kelpa", 0x0403, 0xDE50) {}
  bool Open() override { return true; }
  void Close() override {}
  bool CheckRecovered(const char*) override { return true; }
  bool Write(const uint8_t*, int) override { return true; }
  int Read(uint8_t* buffer, int capacity) override {
    const int n = std::min(capacity, static_cast<int>(stream.size() - at));
    std::copy_n(stream.begin() + static_cast<long>(at), n, buffer);
    at += static_cast<size_t>(n);
    return n;
  }
  std::vector<uint8_t> stream;
  size_t at = 0;
};

// n link-check echoes as the board sends them: two idle bytes, then the
// frame carrying the complemented counter.
std::vector<uint8_t> EchoStream(int n) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < n; ++i) {
    const uint32_t v = ~static_cast<uint32_t>(i);
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0x0D, 0xE0});
    for (int s = 0; s < 32; s += 8) bytes.push_back(static_cast<uint8_t>(v >> s));
  }
  return bytes;
}

void BM_PollEchoStream(benchmark::State& state) {
  DiagLog diag;
  diag.DiagLogEnabled = false;
  SimClock clock;
  UnmanagedDeviceNodes nodes;
  StreamPort port(diag, clock, nodes);
  USBSurla link(port, diag);
  BoardReports status;
  link.Handler = [&](uint16_t code, uint32_t value) { OnBoardReply(status, diag, code, value); };
  const int frames = static_cast<int>(state.range(0));
  port.stream = EchoStream(frames);
  for (auto _ : state) {
    port.at = 0;
    status.LinkCheckExpected = 0;
    link.Poll();
    link.Flush();  // the idle frames the reads queued
    benchmark::DoNotOptimize(status.LinkCheckExpected);
  }
  if (status.LinkCheckErrors != 0) state.SkipWithError("echo mismatch");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(port.stream.size()));
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_PollEchoStream)->Arg(500)->Arg(20500);

// The same stream through the FTDI port and the simulated driver.
void BM_PollThroughSimulatedPort(benchmark::State& state) {
  DiagLog diag;
  diag.DiagLogEnabled = false;
  SimClock clock;
  SimulatedBench world;
  FTDIAccess port(diag, clock, world.Nodes, world.Bus, "Kelpa", 0x0403, 0xDE50, 9600);
  if (!port.ProgramEeprom("Kelpa", "DK0042")) state.SkipWithError("no unit");
  USBSurla link(port, diag);
  BoardReports status;
  link.Handler = [&](uint16_t code, uint32_t value) { OnBoardReply(status, diag, code, value); };
  const std::vector<uint8_t> stream = EchoStream(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    world.Board.SendBytes(stream);
    status.LinkCheckExpected = 0;
    link.Poll();
    link.Flush();
  }
  if (status.LinkCheckErrors != 0) state.SkipWithError("echo mismatch");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PollThroughSimulatedPort)->Arg(500)->Arg(20500);

// The link test as the station runs it: 42 action periods of the engine,
// each with its ten link polls, while the stage sends 41 batches of 500
// link checks and takes in their echoes (queueing, flushing, the simulated
// driver and board, polling and reply handling, the engine's ticks).
void BM_LinkStage20500(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      LinkStageFixture f(BenchKind{"InProcess", &MakeInProcessBench});
      f.bench->Set("Board.RecordFrames", 0);
      if (!f.MakeOnCheckLinkRow()) state.SkipWithError("link not opened");
      state.ResumeTiming();
      const int periods = f.RunLinkCheck();
      if (!f.Passed() || f.station->Run.Board.LinkCheckExpected != 20500)
        state.SkipWithError("link test failed");
      benchmark::DoNotOptimize(periods);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  // Both directions: 20500 frames out, 20500 echoes back with their idle bytes.
  state.SetBytesProcessed(state.iterations() * (20500 * 6 + 20500 * 8));
}
BENCHMARK(BM_LinkStage20500)->Unit(benchmark::kMillisecond);

}  // namespace
