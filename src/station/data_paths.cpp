/*
 * Splits paths into parts, joins them, and builds the data directory from the program's path and
 * an optional argument. ResolveDataDirectory runs both through SplitPath and fills what the
 * argument lacks from the program's parts. Its Dir may end without a separator, which MakePath
 * adds when a file name is joined on.
 */
#include "station/data_paths.h"

#include <cctype>

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

#ifdef _WIN32
constexpr char kNativeSeparator = '\\';
#else
constexpr char kNativeSeparator = '/';
#endif
}  // namespace

PathParts SplitPath(const std::string& path) {
  PathParts parts;
  size_t at = 0;
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    parts.Drive = path.substr(0, 2);
    at = 2;
  }
  size_t lastSeparator = std::string::npos;
  for (size_t i = at; i < path.size(); ++i) {
    if (IsSeparator(path[i])) lastSeparator = i;
  }
  size_t nameStart = at;
  if (lastSeparator != std::string::npos) {
    parts.Dir = path.substr(at, lastSeparator + 1 - at);
    nameStart = lastSeparator + 1;
  }
  std::string last = path.substr(nameStart);
  // Only the last component is searched, so a dot in a directory name does not count:
  // "C:\a.b\x.y.csv" gives Name "x.y" and Ext ".csv".
  size_t dot = last.rfind('.');
  if (dot == std::string::npos) {
    parts.Name = last;
  } else {
    parts.Name = last.substr(0, dot);
    parts.Ext = last.substr(dot);
  }
  return parts;
}

std::string MakePath(const std::string& drive, const std::string& dir, const std::string& name,
                     const std::string& ext) {
  std::string path = drive + dir;
  if (!dir.empty() && !IsSeparator(dir.back())) {
    char separator = kNativeSeparator;
    size_t used = dir.find_last_of("\\/");
    if (used != std::string::npos) separator = dir[used];
    path += separator;
  }
  return path + name + ext;
}

DataDirectory ResolveDataDirectory(const std::string& programPath, const std::string* argument) {
  PathParts program = SplitPath(programPath);
  DataDirectory data;
  std::string name;
  if (argument) {
    PathParts given = SplitPath(*argument);
    data.Drive = given.Drive;
    data.Dir = given.Dir;
    name = given.Name;
  }
  if (data.Drive.empty()) data.Drive = program.Drive;
  if (data.Dir.empty()) data.Dir = program.Dir;
  // Dir is empty or ends in a separator here, so the name can follow directly.
  data.Dir += name;
  return data;
}
