// A station on a simulated desktop with in-memory INI files, a scripted
// flash tool installed as the program it starts, and one chosen board
// variant whose firmware image the tool should program.
#pragma once

#include "flashsimple/sim_flash_tool.h"
#include "flashtool/step_flash_tool.h"
#include "platform/sim/memory_ini_files.h"
#include "platform/sim/sim_desktop.h"
#include "support/station_fixture.h"

struct FlashFixture : StationFixture {
  SimDesktop desktop;
  MemoryIniFiles ini;
  FlashToolPaths paths;
  SimFlashTool tool{desktop, ini, paths};

  static constexpr const char* kImage = "D:\\Station\\Data\\KELPA21.a37";

  FlashFixture() {
    platform.windows = &desktop;
    platform.iniFiles = &ini;
    Make();
    station->FlashTool = paths;
    station->ProductConfigs[1].PartNumber = "DN-2100";
    station->ProductConfigs[1].FirmwarePath = kImage;
    station->ConfigCount = 2;
    station->SelectedConfig = 1;
    tool.Install();
  }

  Station& s() { return *station; }

  // One engine tick with the tool's time passing before it.
  void Run(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) {
      tool.Tick();
      Tick();
    }
  }

  // Automation steps alone, outside the engine.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) StepFlashTool(*station);
  }
};
