/*
 * ReadUserString opens the key without creating it and tells a missing key, a missing value and a
 * non-string value apart. Both writes go through SetValue, which creates the key when needed and
 * reports only success or failure. Each call opens and closes its own key handle, so nothing stays
 * open between calls.
 */
#include "platform/windows/windows_registry.h"

#include <windows.h>

#include <vector>

namespace {
// Opens with write access, creating the key when missing.
HKEY CreateKey(HKEY root, const std::string& key) {
  HKEY handle = nullptr;
  LONG status = RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                nullptr, &handle, nullptr);
  return status == ERROR_SUCCESS ? handle : nullptr;
}

bool SetValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
              const BYTE* data, DWORD length) {
  HKEY handle = CreateKey(root, key);
  if (!handle) return false;
  LONG status = RegSetValueExA(handle, name.c_str(), 0, type, data, length);
  RegCloseKey(handle);
  return status == ERROR_SUCCESS;
}
}  // namespace

// Asks for the type and size first, then for the data. *value is written only with Ok; other
// results leave the caller's string as it was. A failure to open the key for whatever reason
// counts as KeyMissing, and a failed query as ValueMissing. REG_EXPAND_SZ text is returned with
// its variables unexpanded.
RegistryRead WindowsRegistry::ReadUserString(const std::string& key, const std::string& name,
                                             std::string* value) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return RegistryRead::KeyMissing;
  }
  RegistryRead result = RegistryRead::ValueMissing;
  DWORD type = 0;
  DWORD size = 0;
  LONG status = RegQueryValueExA(handle, name.c_str(), nullptr, &type, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
      result = RegistryRead::NotString;
    } else {
      // The value may change between the two calls; a grown value reads
      // as not read rather than cut.
      std::vector<BYTE> bytes(size + 1, 0);
      DWORD got = size;
      status = RegQueryValueExA(handle, name.c_str(), nullptr, &type, bytes.data(), &got);
      if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // Stored text may or may not include its terminator: "COM3" with one has got = 5 and is
        // trimmed to 4 characters.
        std::string text(reinterpret_cast<const char*>(bytes.data()), got);
        while (!text.empty() && text.back() == '\0') text.pop_back();
        *value = text;
        result = RegistryRead::Ok;
      } else if (status == ERROR_SUCCESS) {
        result = RegistryRead::NotString;
      }
    }
  }
  RegCloseKey(handle);
  return result;
}

bool WindowsRegistry::WriteUserString(const std::string& key, const std::string& name,
                                      const std::string& value) {
  // The length includes the terminator, so "COM3" is stored as 5 bytes.
  return SetValue(HKEY_CURRENT_USER, key, name, REG_SZ,
                  reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
}

bool WindowsRegistry::WriteMachineBinary(const std::string& key, const std::string& name,
                                         const unsigned char* data, int length) {
  // Cast to DWORD, -1 would claim 4294967295 bytes.
  if (length < 0) return false;
  return SetValue(HKEY_LOCAL_MACHINE, key, name, REG_BINARY, data, static_cast<DWORD>(length));
}
