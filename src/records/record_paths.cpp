/*
 * Paths and the station's name are worked out from the environment, with a platform branch in each
 * function. The records path and the state folder come back empty when no base folder is known, so
 * callers must check them, while the name always has a fallback.
 */
#include "records/record_paths.h"

#include <filesystem>
#include <system_error>

#include "platform/utf8.h"

#ifdef _WIN32
#include "records/record_paths_windows.h"
#else
#include <unistd.h>
#endif

namespace {
std::string Env(const char* name) { return EnvironmentUtf8(name); }
}  // namespace

std::string DefaultRecordsPath() {
#ifdef _WIN32
  return WindowsRecordsPath();
#else
  std::filesystem::path folder;
  // A variable set to an empty text counts as unset and falls through to HOME.
  if (!Env("XDG_DATA_HOME").empty()) {
    folder = std::filesystem::path(Env("XDG_DATA_HOME")) / "dornick-station";
  } else if (!Env("HOME").empty()) {
    folder = std::filesystem::path(Env("HOME")) / ".local" / "share" / "dornick-station";
  } else {
    return {};
  }
  // A folder that already exists leaves ec clear, so only a real failure gives the empty path.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return {};
  return (folder / "records.sqlite3").string();
#endif
}

std::string DefaultStateFolder() {
#ifdef _WIN32
  return WindowsStationFolder();
#else
  std::filesystem::path folder;
  if (!Env("XDG_STATE_HOME").empty()) {
    folder = std::filesystem::path(Env("XDG_STATE_HOME")) / "dornick-station";
  } else if (!Env("HOME").empty()) {
    folder = std::filesystem::path(Env("HOME")) / ".local" / "state" / "dornick-station";
  } else {
    return {};
  }
  return folder.string();
#endif
}

std::string StationName() {
  if (!Env("STATION_NAME").empty()) return Env("STATION_NAME");
#ifdef _WIN32
  if (const std::string name = WindowsComputerName(); !name.empty()) return name;
#else
  // The zeroed buffer and the length one short of it keep a terminator even if the name is cut.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) == 0) return name;
#endif
  return "station";
}
