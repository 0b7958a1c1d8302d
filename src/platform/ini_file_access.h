// INI files on disk, for any system: a read takes the value of one key, a
// write changes that key's value and leaves every other byte of the file
// as it was, creating the file, the section or the key when missing.
// Section and key names are compared without regard to letter case, a
// value loses surrounding blanks and one pair of enclosing quotes, and the
// first of duplicated sections or keys counts, as INI readers do.
#pragma once

#include <optional>
#include <string>

#include "platform/ini_files.h"

class IniFileAccess : public IniFiles {
 public:
  std::string ReadString(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& fallback) override;
  // False when the file cannot be read back or written, or when a name or
  // the value could not be stored on one line as given.
  bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) override;
};

// The same on a file's content.
std::optional<std::string> IniFindValue(const std::string& content, const std::string& section,
                                        const std::string& key);
// The content with the key set; nullopt when the names or value cannot be
// stored.
std::optional<std::string> IniSetValue(const std::string& content, const std::string& section,
                                       const std::string& key, const std::string& value);
