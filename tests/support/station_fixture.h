// A fresh station on in-memory backends and a recording view. Tests swap
// in the simulated FTDI bus or other backends before calling Make().
#pragma once

#include <memory>
#include <string>

#include "link/usb_surla.h"
#include "platform/absent/absent_hardware.h"
#include "platform/platform.h"
#include "platform/sim/memory_registry.h"
#include "platform/sim/memory_shared_memory.h"
#include "platform/sim/sim_clock.h"
#include "sequence/engine.h"
#include "sequence/tick_driver.h"
#include "station/station.h"
#include "support/fake_view.h"
#include "support/unprovided_services.h"

struct StationFixture {
  SimClock clock;
  MemoryRegistry registry;
  MemorySharedMemory sharedMemory;
  AbsentFtDriver absentDriver;
  UnmanagedDeviceNodes unmanagedNodes;
  // Services a test does not set fail it by name when the station uses them.
  UnprovidedIniFiles unprovidedIniFiles;
  UnprovidedExclusiveFiles unprovidedExclusiveFiles;
  UnprovidedWindowAutomation unprovidedWindows;
  FakeView view;
  Platform platform;
  std::unique_ptr<Station> station;

  StationFixture() {
    platform.clock = &clock;
    platform.registry = &registry;
    platform.sharedMemory = &sharedMemory;
    platform.ftDriver = &absentDriver;
    platform.deviceNodes = &unmanagedNodes;
    platform.iniFiles = &unprovidedIniFiles;
    platform.exclusiveFiles = &unprovidedExclusiveFiles;
    platform.windows = &unprovidedWindows;
  }

  // Builds the station and puts the engine on its first row.
  Station& Make() {
    station = std::make_unique<Station>(platform, view);
    station->Diag.DiagLogEnabled = false;
    EngineStart(*station);
    return *station;
  }

  // Builds the station with configuration row 1 chosen.
  Station& MakeWith(bool is12V, bool isLite = false, const std::string& chipSerial = "DK0042") {
    Station& s = Make();
    s.ProductConfigs[1].PartNumber = "DK-1";
    s.ProductConfigs[1].ChipSerial = chipSerial;
    s.ProductConfigs[1].Is12V = is12V;
    s.ProductConfigs[1].IsLite = isLite;
    s.ConfigCount = 2;
    s.SelectedConfig = 1;
    s.SelectedChipSerial = chipSerial;
    s.HasSelectedChipSerial = true;
    return s;
  }

  // The station's timers in simulated time, stepped by the test.
  TickDriver Ticks() { return TickDriver(*station); }

  // One tick of the 10 ms link timer.
  void LinkTick() { Ticks().LinkTimer(); }

  // n ticks of the action timer.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) Ticks().ActionTimer();
  }

  // n periods of the action timer with the link timer's ticks in each.
  void StepPeriods(int n = 1) {
    for (int i = 0; i < n; ++i) Ticks().StepPeriod();
  }
};
