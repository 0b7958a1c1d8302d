// The INI reader and writer on any file content and any names and value
// (the input holds content, section, key and value separated by zero
// bytes). A write that is taken changes nothing but the key's own line, or
// adds lines at a line boundary; the value reads back; every other key
// reads as before; writing the same value again changes nothing.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/ini_file_access.h"

namespace {
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}
bool OnOneLine(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) == s.npos; }

// Names that may stand in the content: section names of "[...]" lines and
// the text before "=" of other lines, a few of each.
void Names(const std::string& content, std::vector<std::string>* sections,
           std::vector<std::string>* keys) {
  size_t at = 0;
  while (at <= content.size() && sections->size() < 8 && keys->size() < 8) {
    size_t end = content.find_first_of("\r\n", at);
    if (end == std::string::npos) end = content.size();
    const std::string line = Trim(content.substr(at, end - at));
    if (!line.empty() && line[0] == '[') {
      sections->push_back(
          Trim(line.substr(1, line.find(']') == line.npos ? line.npos : line.find(']') - 1)));
    } else if (line.find('=') != line.npos) {
      keys->push_back(Trim(line.substr(0, line.find('='))));
    }
    at = end + 1;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && parts.size() < 4)
      parts.emplace_back();
    else
      parts.back() += static_cast<char>(data[i]);
  }
  const std::string content = parts[0];
  const std::string section = parts.size() > 1 ? parts[1] : "SETTINGS";
  const std::string key = parts.size() > 2 ? parts[2] : "FLASHFile";
  const std::string value = parts.size() > 3 ? parts[3] : "D:\\Data\\K21.a37";

  const std::optional<std::string> out = IniSetValue(content, section, key, value);
  if (!out) {
    // Refused only for names or a value that cannot stand on one line as given.
    FUZZ_REQUIRE(!OnOneLine(section) || !OnOneLine(key) || !OnOneLine(value) || key.empty() ||
                 Trim(key) != key || Trim(section) != section || key.find('=') != key.npos ||
                 key[0] == '[' || key[0] == ';' || key[0] == '#' ||
                 section.find(']') != section.npos);
    return 0;
  }
  FUZZ_REQUIRE(IniFindValue(*out, section, key) == value);
  FUZZ_REQUIRE(IniSetValue(*out, section, key, value) == out);

  // The bytes removed lie inside one line.
  size_t prefix = 0;
  const size_t shorter = std::min(content.size(), out->size());
  while (prefix < shorter && content[prefix] == (*out)[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < shorter - prefix &&
         content[content.size() - 1 - suffix] == (*out)[out->size() - 1 - suffix])
    ++suffix;
  FUZZ_REQUIRE(OnOneLine(content.substr(prefix, content.size() - suffix - prefix)));

  std::vector<std::string> sections{section}, keys{key};
  Names(content, &sections, &keys);
  for (const std::string& s : sections) {
    for (const std::string& k : keys) {
      if (Lower(s) == Lower(section) && Lower(k) == Lower(key)) continue;
      FUZZ_REQUIRE(IniFindValue(content, s, k) == IniFindValue(*out, s, k));
    }
  }
  return 0;
}
