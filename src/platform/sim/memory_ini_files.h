// INI files held in memory: path -> section -> key -> value, names
// compared without regard to letter case as INI files do.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/ini_files.h"

class MemoryIniFiles : public IniFiles {
 public:
  std::string ReadString(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& fallback) override;
  bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) override;

  // The value or empty when absent; and whether it is there.
  std::string Value(const std::string& path, const std::string& section,
                    const std::string& key) const;
  bool Has(const std::string& path, const std::string& section, const std::string& key) const;

  // Files that cannot be written (read-only, missing drive).
  std::set<std::string> ReadOnly;
  int Writes = 0;

 private:
  static std::string Fold(const std::string& s);
  std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> files_;
};
