// Registry values held in memory.
#pragma once

#include <map>
#include <string>

#include "platform/registry.h"

// Holds user and machine values in public maps, so that a test can set them up or inspect them
// directly.
class MemoryRegistry : public Registry {
 public:
  RegistryRead ReadUserString(const std::string& key, const std::string& name,
                              std::string* value) override;
  bool WriteUserString(const std::string& key, const std::string& name,
                       const std::string& value) override;
  bool WriteMachineBinary(const std::string& key, const std::string& name,
                          const unsigned char* data, int length) override;

  struct Value {
    // False marks binary data, which ReadUserString answers with NotString.
    bool isString = true;
    std::string data;
  };
  std::map<std::string, std::map<std::string, Value>> UserKeys;
  std::map<std::string, std::map<std::string, Value>> MachineKeys;
  // While true, both write methods return false and store nothing.
  bool FailWrites = false;
};
