// The platform services one station runs on. The station does not own
// them; main() or a test picks the backends.
#pragma once

class Clock;
class Registry;
class SharedMemory;
class IniFiles;
class ExclusiveFiles;
class DeviceNodes;
class FtDriver;
class WindowAutomation;

struct Platform {
  Clock* clock = nullptr;
  Registry* registry = nullptr;
  SharedMemory* sharedMemory = nullptr;
  IniFiles* iniFiles = nullptr;
  ExclusiveFiles* exclusiveFiles = nullptr;
  DeviceNodes* deviceNodes = nullptr;
  FtDriver* ftDriver = nullptr;
  WindowAutomation* windows = nullptr;
};
