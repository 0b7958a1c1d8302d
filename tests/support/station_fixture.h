// A fresh station on in-memory backends and a recording view. Tests swap
// in the simulated FTDI bus or other backends before calling Make().
#pragma once

#include <memory>

#include "platform/platform.h"
#include "platform/sim/absent_hardware.h"
#include "platform/sim/memory_registry.h"
#include "platform/sim/memory_shared_memory.h"
#include "platform/sim/sim_clock.h"
#include "station/engine.h"
#include "station/station.h"
#include "support/fake_view.h"

struct StationFixture {
  SimClock clock;
  MemoryRegistry registry;
  MemorySharedMemory sharedMemory;
  AbsentFtDriver absentDriver;
  UnmanagedDeviceNodes unmanagedNodes;
  FakeView view;
  Platform platform;
  std::unique_ptr<Station> station;

  StationFixture() {
    platform.clock = &clock;
    platform.registry = &registry;
    platform.sharedMemory = &sharedMemory;
    platform.ftDriver = &absentDriver;
    platform.deviceNodes = &unmanagedNodes;
  }

  // Builds the station and puts the engine on its first row.
  Station& Make() {
    station = std::make_unique<Station>(platform, view);
    station->Diag.DiagLogEnabled = false;
    EngineStart(*station);
    return *station;
  }

  // n ticks of the action timer.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) ActionTimerTimer(*station);
  }
};
