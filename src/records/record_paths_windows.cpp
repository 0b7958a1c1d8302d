#ifdef _WIN32
#include "records/record_paths_windows.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/utf8.h"

namespace {
std::filesystem::path StationFolder() {
  // The wide environment: the narrow one holds ANSI code page bytes.
  const wchar_t* base = _wgetenv(L"LOCALAPPDATA");
  if (!base || !*base) return {};
  const std::filesystem::path folder = std::filesystem::path(base) / L"Dornick Station";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return {};
  return folder;
}
}  // namespace

std::string WindowsRecordsPath() {
  const std::filesystem::path folder = StationFolder();
  return folder.empty() ? std::string() : Utf8FromPath(folder / L"records.sqlite3");
}

std::string WindowsStationFolder() {
  const wchar_t* base = _wgetenv(L"LOCALAPPDATA");
  if (!base || !*base) return {};
  return Utf8FromPath(std::filesystem::path(base) / L"Dornick Station");
}

std::string WindowsComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return {};
  return Utf8FromWide(std::wstring_view(name, size));
}
#endif
