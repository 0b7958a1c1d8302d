// Named shared memory on POSIX systems: a shm_open object, mapped whole.
// The object is readable by every user and writable by its owner only: the
// process that reads the segment needs no more, and no other user's
// program can change what the station writes there.
#pragma once

#include <string>

#include "platform/shared_memory.h"

class PosixSharedMemory : public SharedMemory {
 public:
  std::unique_ptr<SharedSegment> CreateOrOpen(const std::string& name, size_t size) override;

  // The object's name: "/" + name, with any further '/' replaced by '_'.
  static std::string ObjectName(const std::string& name);
};
