#include "app/data_folder_copy.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "station/data_paths.h"

namespace fs = std::filesystem;

namespace {
fs::path FromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string ToUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The folder's files and folders, one by one: MinGW's recursive
// std::filesystem::copy refuses a target folder that it has just made.
void CopyFolder(const fs::path& from, const fs::path& to, std::error_code& ec) {
  fs::create_directories(to, ec);
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path target = to / fs::relative(it->path(), from, ec);
    if (ec) return;
    if (it->is_directory(ec)) {
      fs::create_directories(target, ec);
    } else if (!ec) {
      fs::copy_file(it->path(), target, ec);
    }
  }
}
}  // namespace

std::string UserCopyOfDataFolder(const std::string& programDir, const std::string& argument,
                                 const std::string& userFolder) {
  const PathParts parts = SplitPath(argument);
  if (userFolder.empty() || !parts.Drive.empty() || !parts.Dir.empty() || parts.Name.empty() ||
      parts.Name == ".")  // "..": the program's parent, never a copy
    return argument;
  std::error_code ec;
  const fs::path source = FromUtf8(programDir) / FromUtf8(parts.Name);
  if (!fs::is_directory(source, ec)) return argument;
  const fs::path copy = FromUtf8(userFolder) / FromUtf8(parts.Name);
  if (fs::is_directory(copy, ec)) return ToUtf8(copy);
  fs::path partial = copy;
  partial += ".partial";
  fs::remove_all(partial, ec);
  CopyFolder(source, partial, ec);
  if (!ec) fs::rename(partial, copy, ec);
  if (ec) {
    fs::remove_all(partial, ec);
    return argument;
  }
  return ToUtf8(copy);
}

std::string UserStationFolder() {
#ifdef _WIN32
  // The wide environment: the narrow one holds ANSI code page bytes.
  const wchar_t* base = _wgetenv(L"LOCALAPPDATA");
  if (!base || !*base) return {};
  return ToUtf8(fs::path(base) / L"Dornick Station");
#else
  return {};
#endif
}
