// A fresh station on the simulated bench: the SimWorld's bus and device
// nodes in place of the absent hardware, a chosen product configuration,
// and the link timer's poll.
#pragma once

#include "link/usb_surla.h"
#include "sim/sim_world.h"
#include "support/station_fixture.h"

struct SimStationFixture : StationFixture {
  SimWorld world;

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

  // One tick of the 10 ms link timer.
  void LinkTick() {
    if (station->LinkActive) station->BoardLink->Poll();
  }
};
