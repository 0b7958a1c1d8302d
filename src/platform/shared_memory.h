// Named shared memory that a cooperating process on the same PC can open
// by name and read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class SharedSegment {
 public:
  virtual ~SharedSegment() = default;
  // The mapped view of the whole segment, or null when mapping failed.
  virtual uint8_t* View() = 0;
  virtual size_t Size() const = 0;
};

class SharedMemory {
 public:
  virtual ~SharedMemory() = default;
  // Creates the segment, or opens it when it already exists. Other users
  // get read access. Null when the segment could not be created.
  virtual std::unique_ptr<SharedSegment> CreateOrOpen(const std::string& name, size_t size) = 0;
};
