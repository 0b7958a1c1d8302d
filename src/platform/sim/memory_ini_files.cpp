/*
 * Keeps INI values in nested maps, with section and key folded to lower case on both writing and
 * lookup, so "Port" and "PORT" meet in one entry. The path is compared as given. ReadString builds
 * on Has and Value, so a stored empty value is returned as such and does not give way to the
 * fallback.
 */
#include "platform/sim/memory_ini_files.h"

std::string MemoryIniFiles::Fold(const std::string& s) {
  std::string f = s;
  for (char& c : f) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return f;
}

bool MemoryIniFiles::Has(const std::string& path, const std::string& section,
                         const std::string& key) const {
  auto file = files_.find(path);
  if (file == files_.end()) return false;
  auto sec = file->second.find(Fold(section));
  if (sec == file->second.end()) return false;
  return sec->second.count(Fold(key)) != 0;
}

std::string MemoryIniFiles::Value(const std::string& path, const std::string& section,
                                  const std::string& key) const {
  if (!Has(path, section, key)) return {};
  return files_.at(path).at(Fold(section)).at(Fold(key));
}

std::string MemoryIniFiles::ReadString(const std::string& path, const std::string& section,
                                       const std::string& key, const std::string& fallback) {
  return Has(path, section, key) ? Value(path, section, key) : fallback;
}

bool MemoryIniFiles::WriteString(const std::string& path, const std::string& section,
                                 const std::string& key, const std::string& value) {
  // A refused write changes nothing and is not counted in Writes.
  if (ReadOnly.count(path)) return false;
  ++Writes;
  files_[path][Fold(section)][Fold(key)] = value;
  return true;
}
