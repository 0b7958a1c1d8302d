// The simulated bench the scripted station runs on: the clock, the FTDI
// bus with the board behind it, the registry, the shared memory, the real
// exclusive opens of this system on a temporary copy of the data
// directory, a second opener that can hold the serial number file, and a
// desktop with the scripted flash tool and its INI files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "flashsimple/sim_flash_tool.h"
#include "platform/platform.h"
#include "platform/sim/memory_ini_files.h"
#include "platform/sim/memory_registry.h"
#include "platform/sim/memory_shared_memory.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_desktop.h"
#include "sim/simulated_bench.h"
#include "system_backends.h"

class ScriptBench {
 public:
  ScriptBench();
  // Lets go of the serial number file and removes the temporary folder
  // (unless KeepFiles).
  ~ScriptBench();
  ScriptBench(const ScriptBench&) = delete;
  ScriptBench& operator=(const ScriptBench&) = delete;

  SimClock Clock;
  SimulatedBench World;
  MemoryRegistry MemoryReg;
  std::unique_ptr<Registry> SystemReg;  // in place of MemoryReg when set
  MemorySharedMemory SharedMemory;
  SystemExclusiveFiles Files;
  SimDesktop Desktop;
  MemoryIniFiles Ini;
  // At the station's own default places: the station keeps its defaults.
  FlashToolPaths ToolPaths;
  SimFlashTool Tool{Desktop, Ini, ToolPaths};
  bool KeepFiles = false;

  Registry& ActiveRegistry();
  Platform MakePlatform();

  // The temporary folder of this run ("" when it could not be made).
  const std::string& TempRoot() const { return tempRoot_; }
  // Copies a data directory into the temporary folder as its "data".
  bool CopyDataDir(const std::string& from, std::string* error);
  const std::string& DataDir() const { return dataDir_; }
  std::string SerialFilePath() const { return dataDir_ + "/Serial.csv"; }

  // Opens Serial.csv exclusively as another station would, for forMs of
  // simulated time (or until UnlockSerial when forMs < 0).
  bool LockSerial(int64_t forMs, std::string* error);
  bool UnlockSerial();  // false when it was not held
  bool SerialLocked() const { return lockFd_ >= 0; }
  // The serial number file's bytes; while the bench holds it, read through
  // its own descriptor, as Windows lets nobody else open it meanwhile.
  bool ReadSerialFile(std::string* bytes) const;
  // Told when the hold ends by itself.
  std::function<void()> OnLockExpired;

  // Simulated time passes while the station does not sleep (between its
  // timer events): the board's time and the hold of the file move on.
  void MoveTime(int64_t ms);

 private:
  void TimeMoved();

  std::string tempRoot_;
  std::string dataDir_;
  int lockFd_ = -1;
  int64_t lockUntil_ = -1;  // -1: until unlocked
};
