// A new, empty folder of one's own under the system's temporary folder, for
// the scripted station's copy of the data and for tests.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/utf8.h"

#ifdef _WIN32
#include <random>
#else
#include <stdlib.h>
#endif

// prefix and six random characters; "" when no folder could be made.
inline std::string MakeTempFolder(const std::string& prefix) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return "";
#ifdef _WIN32
  // No mkdtemp here; creating the folder fails when the name is taken, so
  // a name is only ever handed to one caller.
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 pick(seed());
  std::uniform_int_distribution<int> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += kLetters[letter(pick)];
    const std::filesystem::path path = base / name;
    if (std::filesystem::create_directory(path, ec)) return Utf8FromPath(path);
    if (ec) return "";
  }
  return "";
#else
  std::string pattern = Utf8FromPath(base / (prefix + "XXXXXX"));
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  return mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
#endif
}
