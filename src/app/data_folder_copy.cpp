/*
 * Gives the station a writable copy of a bare-named data folder by filling a sibling ".partial"
 * folder and renaming it once it is complete. Filesystem errors travel in one std::error_code
 * instead of being thrown, and a failed copy or rename falls back to the caller's argument.
 */
#include "app/data_folder_copy.h"

#include <filesystem>
#include <system_error>

#include "platform/utf8.h"
#include "station/data_paths.h"

namespace fs = std::filesystem;

namespace {
// The folder's files and folders, one by one: MinGW's recursive
// std::filesystem::copy refuses a target folder that it has just made.
void CopyFolder(const fs::path& from, const fs::path& to, std::error_code& ec) {
  fs::create_directories(to, ec);
  // An error ends the loop and stays in ec for the caller to test.
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path target = to / fs::relative(it->path(), from, ec);
    if (ec) return;
    if (it->is_directory(ec)) {
      // A folder is visited before its contents, so the files below it find their target folder in
      // place.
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
  const fs::path source = PathFromUtf8(programDir) / PathFromUtf8(parts.Name);
  if (!fs::is_directory(source, ec)) return argument;
  const fs::path copy = PathFromUtf8(userFolder) / PathFromUtf8(parts.Name);
  // An existing copy wins, so the user's changes stay and later changes in the program's folder
  // don't reach it.
  if (fs::is_directory(copy, ec)) return Utf8FromPath(copy);
  fs::path partial = copy;
  partial += ".partial";
  // Leftovers of an interrupted copy would make copy_file fail, as it refuses existing targets by
  // default.
  fs::remove_all(partial, ec);
  CopyFolder(source, partial, ec);
  if (!ec) fs::rename(partial, copy, ec);
  if (ec) {
    fs::remove_all(partial, ec);
    return argument;
  }
  return Utf8FromPath(copy);
}

std::string UserStationFolder() {
#ifdef _WIN32
  const std::string base = EnvironmentUtf8("LOCALAPPDATA");
  if (base.empty()) return {};
  return Utf8FromPath(PathFromUtf8(base) / L"Dornick Station");
#else
  return {};
#endif
}
