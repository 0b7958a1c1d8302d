#include "app/backends.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/hardware_backends.h"
#include "flashtool/flash_tool_paths.h"
#include "platform/absent/absent_hardware.h"
#include "platform/ini_file_access.h"
#include "platform/utf8.h"
#include "sim/simulated_bench.h"

#ifdef _WIN32
#include "platform/windows/exclusive_files.h"
#include "platform/windows/win_window_automation.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_registry.h"
#include "platform/windows/windows_shared_memory.h"
#else
#include "platform/linux/atspi_window_automation.h"
#include "platform/linux/exclusive_files.h"
#include "platform/linux/file_registry.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/posix_shared_memory.h"
#endif

Backends::Backends()
    : Log([](const std::string& text) { std::fprintf(stderr, "station: %s\n", text.c_str()); }) {}

Backends::~Backends() = default;

Platform Backends::AsPlatform() const {
  Platform p;
  p.clock = clock.get();
  p.registry = registry.get();
  p.sharedMemory = sharedMemory.get();
  p.iniFiles = iniFiles.get();
  p.exclusiveFiles = exclusiveFiles.get();
  p.deviceNodes = deviceNodes.get();
  p.ftDriver = ftDriver.get();
  p.windows = windows.get();
  if (simBench) {
    p.ftDriver = &simBench->Driver();
    p.deviceNodes = &simBench->Nodes;
  }
  return p;
}

namespace {

void AddSystemServices(Backends& b) {
#ifdef _WIN32
  b.clock = std::make_unique<WindowsClock>();
  b.registry = std::make_unique<WindowsRegistry>();
  b.sharedMemory = std::make_unique<WindowsSharedMemory>();
  b.exclusiveFiles = std::make_unique<WindowsExclusiveFiles>();
  b.windows = std::make_unique<WinWindowAutomation>();
#else
  b.clock = std::make_unique<LinuxClock>();
  b.registry = std::make_unique<FileRegistry>();
  b.sharedMemory = std::make_unique<PosixSharedMemory>();
  b.exclusiveFiles = std::make_unique<LinuxExclusiveFiles>();
  // Made now, before any tool starts, so the accessibility bus is up.
  b.windows = std::make_unique<AtspiWindowAutomation>();
#endif
  b.iniFiles = std::make_unique<IniFileAccess>();
}

// No board reachable: the driver lists no unit.
void AddAbsentBoard(Backends& b) {
  b.ftDriver = std::make_unique<AbsentFtDriver>();
  b.deviceNodes = std::make_unique<UnmanagedDeviceNodes>();
}

}  // namespace

std::unique_ptr<Backends> MakeBackends(BoardChoice board, const std::string& vendorLibrary) {
  auto b = std::make_unique<Backends>();
  AddSystemServices(*b);
  switch (board) {
    case BoardChoice::Sim:
      b->simBench = std::make_unique<SimulatedBench>();
      break;
    case BoardChoice::Hardware: {
      Backends* self = b.get();
      std::string why;
      HardwareChoice choice;
      choice.vendorLibrary = vendorLibrary;
      auto hardware =
          MakeHardwareBackends([self](const std::string& text) { self->Log(text); }, &why, choice);
      if (hardware) {
        b->ftDriver = std::move(hardware->ftDriver);
        b->deviceNodes = std::move(hardware->deviceNodes);
      } else {
        // No driver can serve: the station starts, and every board fails
        // at the USB chip stage with the driver's status in the log.
        self->Log(why.empty() ? "No FTDI driver available" : why);
        AddAbsentBoard(*b);
      }
      break;
    }
  }
  return b;
}

FlashToolPaths FlashToolPathsFor(BoardChoice board, const std::string& programDir) {
  FlashToolPaths paths = FlashToolPathsFromEnvironment();
  std::error_code ignored;
#ifdef _WIN32
  // The default settings file's folder is the station's to make (the user's
  // own); an INI file's or a named settings file's is not.
  if (EnvironmentUtf8("STATION_FLASH_SETTINGS").empty()) {
    std::filesystem::create_directories(PathFromUtf8(paths.DefaultSettingsPath).parent_path(),
                                        ignored);
  }
#endif
  if (board != BoardChoice::Sim) return paths;
  if (!std::getenv("STATION_FLASH_PROGRAM")) {
#ifdef _WIN32
    // The plain Win32 stand-in: the Windows automation works on Win32 child
    // windows, which a Qt program does not have.
    paths.ProgramPath = programDir + "\\flashsimple-win32.exe";
#else
    paths.ProgramPath = programDir + "/flashsimple-sim";
#endif
  }
  std::filesystem::create_directories(PathFromUtf8(paths.IniPath).parent_path(), ignored);
  return paths;
}

void AttachStation(Backends& backends, Station& station, BoardChoice board,
                   const std::string& programDir) {
  station.FlashTool = FlashToolPathsFor(board, programDir);
  backends.Log = [&station](const std::string& text) {
    station.Diag.DiagPrintf("%s", text.c_str());
  };
}
