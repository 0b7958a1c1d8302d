// Named shared memory backed by the paging file. The creating user may
// read and write it; every other user may only read it, which is all the
// cooperating process needs.
#pragma once

#include "platform/shared_memory.h"

class WindowsSharedMemory : public SharedMemory {
 public:
  std::unique_ptr<SharedSegment> CreateOrOpen(const std::string& name, size_t size) override;
};
