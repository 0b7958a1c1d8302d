// A fresh station on the simulated bench: the SimulatedBench's bus and device
// nodes in place of the absent hardware.
#pragma once

#include "sim/simulated_bench.h"
#include "support/station_fixture.h"

struct SimStationFixture : StationFixture {
  SimulatedBench world;

  SimStationFixture() {
    platform.ftDriver = &world.Bus;
    platform.deviceNodes = &world.Nodes;
    world.AttachClock(clock);
  }
  // The station's port closes its unit when destroyed: before the world goes.
  ~SimStationFixture() {
    station.reset();
    clock.OnSleep = nullptr;
  }
};
