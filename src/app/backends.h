// The platform services the station program runs on, chosen once at
// start-up. Each board choice fills in its own drivers; the rest is the
// system's own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/device_nodes.h"
#include "platform/exclusive_file.h"
#include "platform/ft_driver.h"
#include "platform/ini_files.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/shared_memory.h"
#include "platform/window_automation.h"
#include "station/command_line.h"
#include "station/station.h"

class SimulatedBench;

struct Backends {
  Backends();
  ~Backends();

  std::unique_ptr<Clock> clock;
  std::unique_ptr<Registry> registry;
  std::unique_ptr<SharedMemory> sharedMemory;
  std::unique_ptr<IniFiles> iniFiles;
  std::unique_ptr<ExclusiveFiles> exclusiveFiles;
  std::unique_ptr<DeviceNodes> deviceNodes;
  std::unique_ptr<FtDriver> ftDriver;
  std::unique_ptr<WindowAutomation> windows;
  // The simulated bench (FTDI bus, board, device nodes) of --board=sim.
  std::unique_ptr<SimulatedBench> simBench;

  // Where the backends' own lines go: standard error until the station's
  // diagnostic log exists, then that log (main re-points it).
  std::function<void(const std::string&)> Log;

  // Pointers to the backends above (null where none exists yet).
  Platform AsPlatform() const;
};

// vendorLibrary: the FTDI driver library to try first on the hardware
// board (empty: the vendor's usual one); the rest of the choice is
// MakeHardwareBackends'.
std::unique_ptr<Backends> MakeBackends(BoardChoice board, const std::string& vendorLibrary = {});

// The flash tool's places for this board choice: the system's (or the
// environment's), except that the simulated bench runs the substitute
// tool that is built beside the station program, and makes sure the
// folder of the tool's INI file exists.
FlashToolPaths FlashToolPathsFor(BoardChoice board, const std::string& programDir);

// Once the station has started over these backends: gives it the flash
// tool's places for this board choice and sends the backends' own lines
// to its diagnostic log. The station must outlive the backends' use.
void AttachStation(Backends& backends, Station& station, BoardChoice board,
                   const std::string& programDir);
