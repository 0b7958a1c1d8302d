/*
 * The records path builds on the station folder and creates it, while asking for the folder alone
 * touches nothing on disk. Text goes through wide paths and comes back as UTF-8.
 */
#ifdef _WIN32
#include "records/record_paths_windows.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

#include "platform/utf8.h"

std::string WindowsStationFolder() {
  const std::string base = EnvironmentUtf8("LOCALAPPDATA");
  if (base.empty()) return {};
  return Utf8FromPath(PathFromUtf8(base) / L"Dornick Station");
}

std::string WindowsRecordsPath() {
  const std::string folder = WindowsStationFolder();
  if (folder.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(PathFromUtf8(folder), ec);
  if (ec) return {};
  return Utf8FromPath(PathFromUtf8(folder) / L"records.sqlite3");
}

std::string WindowsComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  // Goes in as the buffer's capacity with the terminator and comes back as the length without it.
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return {};
  return Utf8FromWide(std::wstring_view(name, size));
}
#endif
