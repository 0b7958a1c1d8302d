#include "app/backends.h"

#include "platform/sim/absent_hardware.h"

#ifdef _WIN32
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_registry.h"
#include "platform/windows/windows_shared_memory.h"
#else
#include "platform/linux/file_registry.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/posix_shared_memory.h"
#endif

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
  return p;
}

namespace {

void AddSystemServices(Backends& b) {
#ifdef _WIN32
  b.clock = std::make_unique<WindowsClock>();
  b.registry = std::make_unique<WindowsRegistry>();
  b.sharedMemory = std::make_unique<WindowsSharedMemory>();
#else
  b.clock = std::make_unique<LinuxClock>();
  b.registry = std::make_unique<FileRegistry>();
  b.sharedMemory = std::make_unique<PosixSharedMemory>();
#endif
}

// No board reachable: the driver lists no unit.
void AddAbsentBoard(Backends& b) {
  b.ftDriver = std::make_unique<AbsentFtDriver>();
  b.deviceNodes = std::make_unique<UnmanagedDeviceNodes>();
}

}  // namespace

std::unique_ptr<Backends> MakeBackends(BoardChoice board) {
  auto b = std::make_unique<Backends>();
  AddSystemServices(*b);
  switch (board) {
    case BoardChoice::Sim:
      // The simulated FTDI bus with the board simulator goes here.
      AddAbsentBoard(*b);
      break;
    case BoardChoice::Hardware:
      // The system's FTDI driver and device manager go here.
      AddAbsentBoard(*b);
      break;
  }
  return b;
}
