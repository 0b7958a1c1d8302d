// What a child process does for the Windows backend tests. Each role
// answers with its exit code; 0 is the answer the test hopes for unless
// the role says otherwise.
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "child_process.h"
#include "platform/windows/exclusive_files.h"
#include "platform/windows/windows_registry.h"

namespace {

// registry-expect <key> <name> <value>: 0 when the current user's value
// reads as value, 1 for another value, 2 no key, 3 no value, 4 no string.
int RegistryExpect(const std::string& key, const std::string& name, const std::string& value) {
  WindowsRegistry registry;
  std::string read;
  switch (registry.ReadUserString(key, name, &read)) {
    case RegistryRead::Ok:
      return read == value ? 0 : 1;
    case RegistryRead::KeyMissing:
      return 2;
    case RegistryRead::ValueMissing:
      return 3;
    case RegistryRead::NotString:
      return 4;
  }
  return 5;
}

// segment-expect <name> <offset> <value>: 0 when the named segment opens
// for reading and holds the 32-bit value at offset, 1 for another value,
// 2 when it does not open.
int SegmentExpect(const std::string& name, size_t offset, uint32_t value) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
  if (!mapping) return 2;
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  int result = 2;
  if (view) {
    uint32_t seen = 0;
    std::memcpy(&seen, static_cast<const uint8_t*>(view) + offset, sizeof seen);
    result = seen == value ? 0 : 1;
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return result;
}

// The SID of the user this process runs as, in `buffer`.
PSID UserSid(std::string* buffer) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  buffer->assign(size, '\0');
  const bool ok = size != 0 && GetTokenInformation(token, TokenUser, buffer->data(), size, &size);
  CloseHandle(token);
  return ok ? reinterpret_cast<TOKEN_USER*>(buffer->data())->User.Sid : nullptr;
}

// segment-access <name>: reads the named segment's access list as another
// process. 0 when only this user may write it and everyone may read it,
// 1 when anybody else may write or everyone may not read, 2 when the list
// cannot be read. (Wine runs every process as one user and lets a token
// whose user is made deny-only still write, so another user's refusal is
// shown by the list that Windows enforces.)
int SegmentAccess(const std::string& name) {
  std::string userBuffer;
  PSID user = UserSid(&userBuffer);
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  if (!user ||
      !AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) {
    return 2;
  }
  HANDLE mapping = OpenFileMappingA(READ_CONTROL, FALSE, name.c_str());
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  int result = 2;
  if (mapping &&
      GetSecurityInfo(mapping, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                      nullptr, &descriptor) == ERROR_SUCCESS &&
      dacl) {
    bool othersWrite = false;
    bool everyoneReads = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      void* entry = nullptr;
      if (!GetAce(dacl, i, &entry)) continue;
      const auto* header = static_cast<ACE_HEADER*>(entry);
      if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
      auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
      PSID sid = &allowed->SidStart;
      if ((allowed->Mask & FILE_MAP_WRITE) != 0 && !EqualSid(sid, user)) othersWrite = true;
      if (EqualSid(sid, everyone) && (allowed->Mask & FILE_MAP_READ) == FILE_MAP_READ) {
        everyoneReads = true;
      }
    }
    result = !othersWrite && everyoneReads ? 0 : 1;
  }
  if (descriptor) LocalFree(descriptor);
  if (mapping) CloseHandle(mapping);
  FreeSid(everyone);
  return result;
}

// exclusive-try <path>: 0 when the exclusive open succeeds, 1 when it is
// refused.
int ExclusiveTry(const std::string& path) {
  WindowsExclusiveFiles files;
  const int fd = files.OpenExclusive(path);
  if (fd < 0) return 1;
  _close(fd);
  return 0;
}

// exclusive-hold <path> <ready file>: opens exclusively, then makes the
// ready file and waits until it is ended. 1 when the open is refused.
int ExclusiveHold(const std::string& path, const std::string& ready) {
  WindowsExclusiveFiles files;
  if (files.OpenExclusive(path) < 0) return 1;
  HANDLE mark = CreateFileA(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (mark == INVALID_HANDLE_VALUE) return 2;
  CloseHandle(mark);
  for (;;) Sleep(1000);
}

// wait-window <title start> <ms>: waits for a top-level window whose title
// begins so, prints its title, asks it to close and waits for its program
// to end. 0 when it was found and its program ended, 1 when no such window
// came, 2 when its program did not end.
int WaitWindow(const std::string& start, DWORD ms) {
  struct Search {
    std::wstring start;
    HWND found = nullptr;
  } search;
  search.start = std::wstring(start.begin(), start.end());
  const DWORD begun = GetTickCount();
  while (!search.found && GetTickCount() - begun < ms) {
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
          auto& s = *reinterpret_cast<Search*>(param);
          wchar_t title[256] = {};
          InternalGetWindowText(window, title, 256);
          if (!IsWindowVisible(window) || std::wstring(title).compare(0, s.start.size(), s.start))
            return TRUE;
          s.found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(200);
  }
  if (!search.found) return 1;
  char title[256] = {};
  GetWindowTextA(search.found, title, sizeof title);
  std::printf("window \"%s\"\n", title);
  std::fflush(stdout);
  DWORD pid = 0;
  GetWindowThreadProcessId(search.found, &pid);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  PostMessageA(search.found, WM_CLOSE, 0, 0);
  const bool ended = process && WaitForSingleObject(process, 30000) == WAIT_OBJECT_0;
  if (process) CloseHandle(process);
  return ended ? 0 : 2;
}

}  // namespace

int RunChildRole(int argc, char** argv) {
  const std::string role = argc > 2 ? argv[2] : "";
  if (role == "registry-expect" && argc == 6) return RegistryExpect(argv[3], argv[4], argv[5]);
  if (role == "segment-expect" && argc == 6) {
    return SegmentExpect(argv[3], std::strtoul(argv[4], nullptr, 10),
                         static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10)));
  }
  if (role == "segment-access" && argc == 4) return SegmentAccess(argv[3]);
  if (role == "exclusive-try" && argc == 4) return ExclusiveTry(argv[3]);
  if (role == "exclusive-hold" && argc == 5) return ExclusiveHold(argv[3], argv[4]);
  if (role == "wait-window" && argc == 5) {
    return WaitWindow(argv[3], static_cast<DWORD>(std::strtoul(argv[4], nullptr, 10)));
  }
  return 100;
}
