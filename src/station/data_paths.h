// Splitting and joining file paths the way the station names its data
// files: an optional drive ("X:"), a directory, a name and an extension.
// Both '\' and '/' separate directories, so Windows and POSIX paths work.
#pragma once

#include <string>

struct PathParts {
  std::string Drive;  // "X:" or empty
  std::string Dir;    // up to and including the last separator, or empty
  std::string Name;
  std::string Ext;  // from the last '.' of the last component, or empty
};

PathParts SplitPath(const std::string& path);

// drive + dir + a separator unless dir is empty or already ends in one +
// name + ext. The separator added is the kind dir already uses.
std::string MakePath(const std::string& drive, const std::string& dir, const std::string& name,
                     const std::string& ext);

struct DataDirectory {
  std::string Drive;
  std::string Dir;
};

// The data directory from the program's own path and the first command-line
// parameter (null when there is none). Missing parts come from the program's
// path; the parameter's last component names a directory (its extension is
// dropped), so "C:\data\line1" and "C:\data\line1\" are the same, and a bare
// "line1" is the subdirectory line1 of the program's directory.
DataDirectory ResolveDataDirectory(const std::string& programPath, const std::string* argument);
