// The Windows registry: string values under HKEY_CURRENT_USER, the binary
// USB flag under HKEY_LOCAL_MACHINE.
#pragma once

#include "platform/registry.h"

class WindowsRegistry : public Registry {
 public:
  RegistryRead ReadUserString(const std::string& key, const std::string& name,
                              std::string* value) override;
  bool WriteUserString(const std::string& key, const std::string& name,
                       const std::string& value) override;
  // Needs administrator rights; false without them.
  bool WriteMachineBinary(const std::string& key, const std::string& name,
                          const unsigned char* data, int length) override;
};
