/*
 * Creates a named mapping, or opens the one already there, and returns it as a segment that owns
 * both the mapping handle and the view. The access list is built first and has to live only until
 * CreateFileMappingA returns. When the name already exists, the existing object keeps its own size
 * and security.
 */
#include "platform/windows/windows_shared_memory.h"

#include <windows.h>

#include <vector>

namespace {

class WindowsSegment : public SharedSegment {
 public:
  WindowsSegment(HANDLE mapping, void* view, size_t size)
      : mapping_(mapping), view_(view), size_(size) {}
  // The view may be null, but the handle is not, as CreateOrOpen returns early without one.
  ~WindowsSegment() override {
    if (view_) UnmapViewOfFile(view_);
    CloseHandle(mapping_);
  }
  uint8_t* View() override { return static_cast<uint8_t*>(view_); }
  size_t Size() const override { return size_; }

 private:
  HANDLE mapping_;
  void* view_;
  size_t size_;
};

// The SID of the user this process runs as, in `buffer`.
PSID CurrentUserSid(std::vector<BYTE>* buffer) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  // The first query is expected to fail and only reports the size needed; a size still 0 counts as
  // failure.
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  buffer->resize(size);
  bool ok = size != 0 && GetTokenInformation(token, TokenUser, buffer->data(), size, &size);
  CloseHandle(token);
  // The SID lies inside *buffer, so the pointer holds only while that vector is neither resized
  // nor destroyed.
  return ok ? reinterpret_cast<TOKEN_USER*>(buffer->data())->User.Sid : nullptr;
}

// Full access for the current user, read access for everyone.
class SegmentSecurity {
 public:
  SegmentSecurity() {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID user = CurrentUserSid(&userBuffer_);
    if (!user ||
        !AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone_)) {
      return;
    }
    // ACCESS_ALLOWED_ACE already contains the first DWORD of its SID, so that is taken off once
    // per entry. With a 28-byte user SID and the 12-byte everyone SID this gives 8 + 2 * (12 - 4)
    // + 28 + 12 = 64 bytes.
    DWORD aclSize = sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) +
                    GetLengthSid(user) + GetLengthSid(everyone_);
    acl_.resize(aclSize);
    PACL acl = reinterpret_cast<PACL>(acl_.data());
    ready_ = InitializeAcl(acl, aclSize, ACL_REVISION) &&
             AddAccessAllowedAce(acl, ACL_REVISION, FILE_MAP_ALL_ACCESS, user) &&
             AddAccessAllowedAce(acl, ACL_REVISION, FILE_MAP_READ, everyone_) &&
             InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
             SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE);
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
  }
  ~SegmentSecurity() {
    if (everyone_) FreeSid(everyone_);
  }
  // A copy's pointers would still lead into the first object, and everyone_ would be freed twice.
  SegmentSecurity(const SegmentSecurity&) = delete;
  SegmentSecurity& operator=(const SegmentSecurity&) = delete;

  // Null when the descriptor could not be built: the segment then gets the
  // system's default security (creator and system only), never more.
  SECURITY_ATTRIBUTES* Attributes() { return ready_ ? &attributes_ : nullptr; }

 private:
  std::vector<BYTE> userBuffer_;
  std::vector<BYTE> acl_;
  PSID everyone_ = nullptr;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool ready_ = false;
};

}  // namespace

std::unique_ptr<SharedSegment> WindowsSharedMemory::CreateOrOpen(const std::string& name,
                                                                 size_t size) {
  SegmentSecurity security;
  // Widened first because shifting a 32-bit size_t by 32 is undefined. A size of 0x100000000 is
  // passed as high part 1, low part 0.
  const unsigned long long size64 = size;
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, security.Attributes(), PAGE_READWRITE,
                                      static_cast<DWORD>(size64 >> 32),
                                      static_cast<DWORD>(size64 & 0xffffffffu), name.c_str());
  if (!mapping) return nullptr;
  // If mapping the view fails, the caller still gets a segment, whose View() is null.
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
  return std::make_unique<WindowsSegment>(mapping, view, size);
}
