// The station's few registry values. On Windows the real registry; on
// Linux a per-user settings file; in tests a map.
#pragma once

#include <string>

enum class RegistryRead {
  Ok,            // value read as a string
  KeyMissing,    // the key does not open
  ValueMissing,  // key opens, no such value
  NotString,     // value exists but holds no string
};

class Registry {
 public:
  virtual ~Registry() = default;
  // HKEY_CURRENT_USER\<key>, string value <name>.
  virtual RegistryRead ReadUserString(const std::string& key, const std::string& name,
                                      std::string* value) = 0;
  // Opens for writing, creating the key if missing. False when not stored.
  virtual bool WriteUserString(const std::string& key, const std::string& name,
                               const std::string& value) = 0;
  // HKEY_LOCAL_MACHINE\<key>, binary value <name> of the given bytes.
  // Only meaningful on Windows; other backends answer false.
  virtual bool WriteMachineBinary(const std::string& key, const std::string& name,
                                  const unsigned char* data, int length) = 0;
};
