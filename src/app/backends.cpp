#include "app/backends.h"

#include <cstdio>

#include "app/hardware_backends.h"
#include "platform/sim/absent_hardware.h"
#include "sim/sim_world.h"

#ifdef _WIN32
#include "platform/windows/exclusive_files.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_registry.h"
#include "platform/windows/windows_shared_memory.h"
#else
#include "platform/linux/exclusive_files.h"
#include "platform/linux/file_registry.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/posix_shared_memory.h"
#endif

Backends::Backends()
    : Log([](const std::string& text) { std::fprintf(stderr, "station: %s\n", text.c_str()); }) {}

Backends::~Backends() = default;

Platform Backends::View() const {
  Platform p;
  p.clock = clock.get();
  p.registry = registry.get();
  p.sharedMemory = sharedMemory.get();
  p.iniFiles = iniFiles.get();
  p.exclusiveFiles = exclusiveFiles.get();
  p.deviceNodes = deviceNodes.get();
  p.ftDriver = ftDriver.get();
  p.windows = windows.get();
  if (simWorld) {
    p.ftDriver = &simWorld->Driver();
    p.deviceNodes = &simWorld->Nodes;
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
#else
  b.clock = std::make_unique<LinuxClock>();
  b.registry = std::make_unique<FileRegistry>();
  b.sharedMemory = std::make_unique<PosixSharedMemory>();
  b.exclusiveFiles = std::make_unique<LinuxExclusiveFiles>();
#endif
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
      b->simWorld = std::make_unique<SimWorld>();
      break;
    case BoardChoice::Hardware: {
      Backends* self = b.get();
      std::string why;
      HardwareChoice choice;
      choice.vendorLibrary = vendorLibrary;
      auto hardware = MakeHardwareBackends(
          [self](const std::string& text) { self->Log(text); }, &why, choice);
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
