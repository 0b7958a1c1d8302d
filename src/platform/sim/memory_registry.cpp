/*
 * Serves registry reads and writes from two maps, one for user keys and one for machine keys.
 * Names are compared exactly, including letter case, and a write creates a missing key.
 */
#include "platform/sim/memory_registry.h"

RegistryRead MemoryRegistry::ReadUserString(const std::string& key, const std::string& name,
                                            std::string* value) {
  auto k = UserKeys.find(key);
  if (k == UserKeys.end()) return RegistryRead::KeyMissing;
  auto v = k->second.find(name);
  if (v == k->second.end()) return RegistryRead::ValueMissing;
  // value is filled only on Ok; the other results leave it as it was.
  if (!v->second.isString) return RegistryRead::NotString;
  *value = v->second.data;
  return RegistryRead::Ok;
}

bool MemoryRegistry::WriteUserString(const std::string& key, const std::string& name,
                                     const std::string& value) {
  if (FailWrites) return false;
  UserKeys[key][name] = Value{true, value};
  return true;
}

bool MemoryRegistry::WriteMachineBinary(const std::string& key, const std::string& name,
                                        const unsigned char* data, int length) {
  if (FailWrites) return false;
  // The length is passed explicitly, so zero bytes within the data are kept.
  MachineKeys[key][name] = Value{false, std::string(reinterpret_cast<const char*>(data), length)};
  return true;
}
