/*
 * Claims a lock named after a hash of the data folder's path, so that different spellings of one
 * folder meet at the same name. StationLockKey makes the name, Take tries to claim it without
 * waiting, and the destructor gives the handle back. Null from Take means refused, while an object
 * holding no handle means that no lock could be made and the station may go on.
 */
#include "app/station_lock.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <cwctype>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#endif

#include "platform/utf8.h"

namespace fs = std::filesystem;

std::string StationLockKey(const std::string& dataFolder) {
  std::error_code ec;
  fs::path folder = PathFromUtf8(dataFolder);
  fs::path absolute = fs::absolute(folder, ec);
  if (ec) absolute = folder;
  // Resolves links in the part of the path that exists, so a folder not yet created still gets a
  // key. If that fails, the text alone is normalised.
  fs::path normal = fs::weakly_canonical(absolute, ec);
  if (ec) normal = absolute.lexically_normal();
  auto text = normal.generic_u8string();
  while (text.size() > 1 && text.back() == u8'/') text.pop_back();
#ifdef _WIN32
  // Windows folders are the same in any letter case.
  const std::wstring wide = fs::path(text).wstring();
  std::wstring lower;
  for (wchar_t c : wide) lower += static_cast<wchar_t>(std::towlower(c));
  text = fs::path(lower).generic_u8string();
#endif
  // FNV-1a over the bytes: a short name of fixed length for any folder.
  uint64_t hash = 14695981039346656037ull;
  for (char8_t c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  // 16 characters of prefix, 16 hex digits and the ending zero make 33, so 40 holds the name
  // whole.
  char name[40];
  std::snprintf(name, sizeof name, "dornick-station-%016llx",
                static_cast<unsigned long long>(hash));
  return name;
}

std::string StationLock::RefusedText(const std::string& dataFolder) {
  return "A station is already running on the data folder\r\n" + dataFolder +
         "\r\non this PC. Only one station may use a data folder: use the station that is "
         "already open.";
}

#ifdef _WIN32
std::unique_ptr<StationLock> StationLock::Take(const std::string& dataFolder, std::string* note) {
  const std::string key = "Global\\" + StationLockKey(dataFolder);
  const std::wstring name(key.begin(), key.end());  // ASCII
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  const DWORD error = GetLastError();
  // Another user's station holds a mutex this user may not open.
  if (!mutex && error == ERROR_ACCESS_DENIED) return nullptr;
  if (mutex && error == ERROR_ALREADY_EXISTS) {
    // CreateMutexW also hands out a handle to an existing mutex; kept open, it would hold the name
    // after the first station ends.
    CloseHandle(mutex);
    return nullptr;
  }
  std::unique_ptr<StationLock> lock(new StationLock);
  lock->mutex_ = mutex;
  if (!mutex && note)
    *note = "no lock on the data folder: CreateMutex failed, error " + std::to_string(error);
  return lock;
}

StationLock::~StationLock() {
  if (mutex_) CloseHandle(static_cast<HANDLE>(mutex_));
}
#else
std::unique_ptr<StationLock> StationLock::Take(const std::string& dataFolder, std::string* note) {
  std::unique_ptr<StationLock> lock(new StationLock);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  fs::path folder = (runtime && *runtime == '/') ? fs::path(runtime) : fs::temp_directory_path();
  // In a shared folder the user's id keeps users' files apart.
  const std::string file = StationLockKey(dataFolder) + "-" + std::to_string(getuid()) + ".lock";
  const std::string path = (folder / file).string();
  // O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold the lock
  // after the station ends.
  lock->fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock->fd_ < 0) {
    if (note) *note = "no lock on the data folder: cannot open " + path;
    return lock;
  }
  if (flock(lock->fd_, LOCK_EX | LOCK_NB) != 0) return nullptr;
  return lock;
}

StationLock::~StationLock() {
  // Closing drops the lock but leaves the file: were it removed, two stations could lock different
  // files of the same name.
  if (fd_ >= 0) close(fd_);
}
#endif
