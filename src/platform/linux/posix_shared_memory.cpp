/*
 * Creates a named shared memory object or joins an existing one, grows it if needed and maps it
 * into the process. The returned segment owns only the mapping: destroying it unmaps the view but
 * leaves the named object in place.
 */
#include "platform/linux/posix_shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr mode_t kSegmentMode = 0644;

class PosixSegment : public SharedSegment {
 public:
  PosixSegment(void* view, size_t size) : view_(view), size_(size) {}
  ~PosixSegment() override {
    if (view_) munmap(view_, size_);
  }
  uint8_t* View() override { return static_cast<uint8_t*>(view_); }
  size_t Size() const override { return size_; }

 private:
  void* view_;
  size_t size_;
};

}  // namespace

std::string PosixSharedMemory::ObjectName(const std::string& name) {
  std::string object = "/";
  for (char c : name) object += c == '/' ? '_' : c;
  return object;
}

std::unique_ptr<SharedSegment> PosixSharedMemory::CreateOrOpen(const std::string& name,
                                                               size_t size) {
  std::string object = ObjectName(name);
  bool created = true;
  // O_EXCL reveals whether this call made the object, which decides the mode change and the
  // cleanup below.
  int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, kSegmentMode);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = shm_open(object.c_str(), O_RDWR, 0);
  }
  if (fd < 0) return nullptr;
  // The umask may have taken bits away; other users must still read.
  if (created) fchmod(fd, kSegmentMode);
  struct stat status;
  bool sized = fstat(fd, &status) == 0;
  // A larger object is never shrunk, since other processes may have its tail mapped.
  if (sized && static_cast<size_t>(status.st_size) < size) {
    // New objects are empty; growing one fills it with zeros.
    sized = ftruncate(fd, static_cast<off_t>(size)) == 0;
  }
  if (!sized) {
    close(fd);
    // An object that already existed is left alone.
    if (created) shm_unlink(object.c_str());
    return nullptr;
  }
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);  // the mapping keeps the object
  // A failed mapping still returns a segment, whose View is null.
  return std::make_unique<PosixSegment>(view == MAP_FAILED ? nullptr : view, size);
}
