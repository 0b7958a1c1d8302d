// Shared segments held in this process, by name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/shared_memory.h"

class MemorySharedMemory : public SharedMemory {
 public:
  std::unique_ptr<SharedSegment> CreateOrOpen(const std::string& name, size_t size) override;

  std::map<std::string, std::shared_ptr<std::vector<uint8_t>>> Segments;
  bool FailCreate = false;
  bool FailMap = false;
};
