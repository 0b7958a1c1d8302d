// INI files ([section] and key=value lines). A write changes only the named
// key and keeps the rest of the file as it was.
#pragma once

#include <string>

class IniFiles {
 public:
  virtual ~IniFiles() = default;
  virtual std::string ReadString(const std::string& path, const std::string& section,
                                 const std::string& key, const std::string& fallback) = 0;
  // Creates the file, section or key if missing. False when the file could
  // not be written.
  virtual bool WriteString(const std::string& path, const std::string& section,
                           const std::string& key, const std::string& value) = 0;
};
