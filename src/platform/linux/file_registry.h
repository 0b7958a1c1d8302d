// The station's registry values on Linux: a per-user settings file,
// $XDG_CONFIG_HOME/dornick-station/registry.ini (~/.config when the
// variable is unset), one [section] per key and name=value lines. Every
// value is a string. Machine-wide values do not exist here.
#pragma once

#include <string>

#include "platform/registry.h"

class FileRegistry : public Registry {
 public:
  // The standard place for the current user.
  FileRegistry();
  // A given file (tests, or a station with its own place).
  explicit FileRegistry(std::string path);

  RegistryRead ReadUserString(const std::string& key, const std::string& name,
                              std::string* value) override;
  // Replaces the file as a whole (temporary file, then rename), so a crash
  // never leaves it half written.
  bool WriteUserString(const std::string& key, const std::string& name,
                       const std::string& value) override;
  // Windows only: always false.
  bool WriteMachineBinary(const std::string& key, const std::string& name,
                          const unsigned char* data, int length) override;

  // Empty when neither XDG_CONFIG_HOME nor a home directory is known.
  static std::string DefaultPath();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
