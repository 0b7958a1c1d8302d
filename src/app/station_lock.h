// One station per data folder on this PC. A second station started on the
// same folder is refused (it would take the same serial numbers' file and
// flash tool as the first, and its window would lie over the first one's):
// on Windows through a named mutex in the global namespace, keyed by the
// folder, so every user's stations see it; elsewhere through an advisory
// lock on a file in the user's runtime folder. The system drops either when
// the station's process ends, however it ends.
#pragma once

#include <memory>
#include <string>

class StationLock {
 public:
  // The lock of dataFolder (UTF-8; relative to the working folder, with or
  // without a trailing separator, in any letter case on Windows), or null
  // when another station holds it. A lock that cannot be made at all (no
  // runtime folder) is not a reason to refuse: a lock that holds nothing
  // is returned and *note says why.
  static std::unique_ptr<StationLock> Take(const std::string& dataFolder, std::string* note);
  ~StationLock();
  StationLock(const StationLock&) = delete;
  StationLock& operator=(const StationLock&) = delete;

  // What the station says when it is refused.
  static std::string RefusedText(const std::string& dataFolder);

 private:
  StationLock() = default;
#ifdef _WIN32
  void* mutex_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// The name a data folder's lock goes by: the same for every spelling of
// the folder (absolute, normalised, on Windows in lower case), hashed.
std::string StationLockKey(const std::string& dataFolder);
