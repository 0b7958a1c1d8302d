/*
 * Hands out views of named byte vectors. Segment objects opened under one name share one vector,
 * so what is written through one is seen through the others.
 */
#include "platform/sim/memory_shared_memory.h"

namespace {
class MemorySegment : public SharedSegment {
 public:
  MemorySegment(std::shared_ptr<std::vector<uint8_t>> bytes, bool mapped)
      : bytes_(std::move(bytes)), mapped_(mapped) {}
  uint8_t* View() override { return mapped_ ? bytes_->data() : nullptr; }
  size_t Size() const override { return bytes_->size(); }

 private:
  std::shared_ptr<std::vector<uint8_t>> bytes_;
  bool mapped_;
};
}  // namespace

std::unique_ptr<SharedSegment> MemorySharedMemory::CreateOrOpen(const std::string& name,
                                                                size_t size) {
  if (FailCreate) return nullptr;
  auto& bytes = Segments[name];
  // Only the first opening sets the size and zeroes the bytes; later ones keep both.
  if (!bytes) bytes = std::make_shared<std::vector<uint8_t>>(size, 0);
  return std::make_unique<MemorySegment>(bytes, !FailMap);
}
