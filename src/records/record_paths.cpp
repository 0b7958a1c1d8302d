#include "records/record_paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
}  // namespace

std::string DefaultRecordsPath() {
  std::filesystem::path folder;
#ifdef _WIN32
  if (Env("LOCALAPPDATA").empty()) return {};
  folder = std::filesystem::path(Env("LOCALAPPDATA")) / "Dornick Station";
#else
  if (!Env("XDG_DATA_HOME").empty()) {
    folder = std::filesystem::path(Env("XDG_DATA_HOME")) / "dornick-station";
  } else if (!Env("HOME").empty()) {
    folder = std::filesystem::path(Env("HOME")) / ".local" / "share" / "dornick-station";
  } else {
    return {};
  }
#endif
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return {};
  return (folder / "records.sqlite3").string();
}

std::string StationName() {
  if (!Env("STATION_NAME").empty()) return Env("STATION_NAME");
#ifdef _WIN32
  char name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof name;
  if (GetComputerNameA(name, &size)) return std::string(name, size);
#else
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) == 0) return name;
#endif
  return "station";
}
