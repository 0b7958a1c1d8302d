/*
 * Holds the simulated surroundings of the station and hands them out as one Platform. The clock
 * drives the rest: MoveTime and the clock's sleep hook both end in TimeMoved, which releases the
 * serial number file once its hold has run out. CopyDataDir must succeed before LockSerial,
 * because the file that is locked lies in the temporary copy.
 */
#include "script_bench.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/temp_folder.h"
#include "platform/utf8.h"

namespace fs = std::filesystem;

ScriptBench::ScriptBench() : tempRoot_(MakeTempFolder("station-script-")) {
  // The station's sleeps (file retries, recovery waits) move the hold of
  // the file as well as the board's time.
  Clock.OnSleep = [this](int) { TimeMoved(); };
  World.AttachClock(Clock);
  // The tool programs the image the station names only when the file is
  // there, as the real tool does.
  Tool.ImageExists = [](const std::string& path) {
    std::error_code ignored;
    return fs::is_regular_file(PathFromUtf8(path), ignored);
  };
  Tool.Install();
}

ScriptBench::~ScriptBench() {
  UnlockSerial();
  // The hook captures this bench, so it is cleared before the members it uses go.
  Clock.OnSleep = nullptr;
  if (!tempRoot_.empty() && !KeepFiles) {
    std::error_code ignored;
    fs::remove_all(PathFromUtf8(tempRoot_), ignored);
  }
}

Registry& ScriptBench::ActiveRegistry() {
  if (SystemReg) return *SystemReg;
  return MemoryReg;
}

// The Platform points into this bench, which must outlive it. The registry is picked at the time
// of the call, so SystemReg has to be set before.
Platform ScriptBench::MakePlatform() {
  Platform p;
  p.clock = &Clock;
  p.registry = &ActiveRegistry();
  p.sharedMemory = &SharedMemory;
  p.exclusiveFiles = &Files;
  p.deviceNodes = &World.Nodes;
  p.ftDriver = &World.Driver();
  p.windows = &Desktop;
  p.iniFiles = &Ini;
  return p;
}

bool ScriptBench::CopyDataDir(const std::string& from, std::string* error) {
  if (tempRoot_.empty()) {
    *error = "no temporary folder could be made";
    return false;
  }
  std::error_code ec;
  if (!fs::is_directory(PathFromUtf8(from), ec)) {
    *error = "the data directory " + from + " does not exist";
    return false;
  }
  const std::string to = tempRoot_ + "/data";
  // An earlier copy is removed first, so files from it do not mix with the new ones.
  fs::remove_all(PathFromUtf8(to), ec);
  fs::copy(PathFromUtf8(from), PathFromUtf8(to), fs::copy_options::recursive, ec);
  if (ec) {
    *error = "copying " + from + " to " + to + ": " + ec.message();
    return false;
  }
  // Set only after a full copy; a failed call leaves the former path in place.
  dataDir_ = to;
  return true;
}

bool ScriptBench::LockSerial(int64_t forMs, std::string* error) {
  if (dataDir_.empty()) {
    *error = "no data directory yet";
    return false;
  }
  if (lockFd_ >= 0) {
    *error = "the serial number file is already held";
    return false;
  }
  const int fd = Files.OpenExclusive(SerialFilePath());
  if (fd < 0) {
    *error = "the serial number file could not be opened exclusively";
    return false;
  }
  lockFd_ = fd;
  // With the clock at 1000 and forMs 500 the hold ends at 1500; a negative forMs stores -1, which
  // TimeMoved never lets expire.
  lockUntil_ = forMs < 0 ? -1 : Clock.NowMs + forMs;
  return true;
}

bool ScriptBench::UnlockSerial() {
  if (lockFd_ < 0) return false;
  ::close(lockFd_);
  lockFd_ = -1;
  lockUntil_ = -1;
  return true;
}

bool ScriptBench::ReadSerialFile(std::string* bytes) const {
  bytes->clear();
  if (lockFd_ < 0) {
    std::ifstream in(PathFromUtf8(SerialFilePath()), std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    *bytes = text.str();
    return true;
  }
  // An earlier read leaves the descriptor at the end of the file, so each one starts by rewinding.
  if (::lseek(lockFd_, 0, SEEK_SET) != 0) return false;
  char buffer[4096];
  for (;;) {
    const auto n = ::read(lockFd_, buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    bytes->append(buffer, static_cast<size_t>(n));
  }
}

void ScriptBench::MoveTime(int64_t ms) {
  Clock.NowMs += ms;
  World.Advance(static_cast<int>(ms));
  TimeMoved();
}

void ScriptBench::TimeMoved() {
  if (lockFd_ >= 0 && lockUntil_ >= 0 && Clock.NowMs >= lockUntil_) {
    // Released before the callback, so SerialLocked is already false when the listener runs.
    UnlockSerial();
    if (OnLockExpired) OnLockExpired();
  }
}
