// A fresh station on a simulated bench of either kind (sim_bench.h): the
// bench's driver and device nodes in place of the absent hardware, and
// the station's sleeps passed on to the bench.
#pragma once

#include <memory>

#include "support/sim_bench.h"
#include "support/station_fixture.h"

struct BenchStationFixture : StationFixture {
  std::unique_ptr<SimBench> bench;

  explicit BenchStationFixture(const BenchKind& kind) : bench(kind.Make()) {
    Attach();
    clock.OnSleep = [this](int ms) { bench->Sleep(ms); };
  }
  // The station's port closes its unit when destroyed: before the bench goes.
  ~BenchStationFixture() {
    station.reset();
    clock.OnSleep = nullptr;
  }

  // Starts again with a fresh station, view and bench, for a table of
  // cases in one test.
  void Renew() {
    station.reset();
    view = FakeView();
    bench->Reset();
    Attach();
  }

 private:
  void Attach() {
    platform.ftDriver = &bench->Driver();
    platform.deviceNodes = &bench->Nodes();
  }
};
