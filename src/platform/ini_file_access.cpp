#include "platform/ini_file_access.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/utf8.h"

namespace {

// One line of the file: [begin, end) its text, [end, next) its line break.
struct Line {
  size_t begin, end, next;
};

// Lines end at CR LF, LF or a lone CR, as INI readers take them: a lone CR
// left inside a line would glue an added key to it or be lost with a value.
std::vector<Line> SplitLines(const std::string& content) {
  std::vector<Line> lines;
  size_t pos = 0;
  // A UTF-8 byte order mark belongs to no line.
  if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  while (pos < content.size()) {
    size_t end = content.find_first_of("\r\n", pos);
    size_t next;
    if (end == std::string::npos) {
      end = next = content.size();
    } else {
      next = end + 1;
      if (content[end] == '\r' && next < content.size() && content[next] == '\n') ++next;
    }
    lines.push_back({pos, end, next});
    pos = next;
  }
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string TextOf(const std::string& content, const Line& line) {
  return content.substr(line.begin, line.end - line.begin);
}

// The name of a "[name]" line, or nullopt for any other line.
std::optional<std::string> SectionName(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty() || t[0] != '[') return std::nullopt;
  size_t close = t.find(']');
  return Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// Where a line of the wanted section holds the key: the offset of its
// "=" in content, or npos.
size_t KeyEquals(const std::string& content, const Line& line, const std::string& key) {
  std::string text = TextOf(content, line);
  std::string t = Trim(text);
  if (t.empty() || t[0] == ';' || t[0] == '#') return std::string::npos;
  size_t eq = text.find('=');
  if (eq == std::string::npos || !SameName(Trim(text.substr(0, eq)), key)) return std::string::npos;
  return line.begin + eq;
}

struct Place {
  bool sectionFound = false;
  size_t keyEquals = std::string::npos;  // "=" of the key's line
  const Line* keyLine = nullptr;
  size_t insertAt = 0;  // after the section's last non-blank line
  bool insertNeedsBreak = false;
};

Place Locate(const std::string& content, const std::vector<Line>& lines, const std::string& section,
             const std::string& key) {
  Place p;
  bool inSection = false;
  for (const Line& line : lines) {
    if (auto name = SectionName(TextOf(content, line))) {
      if (inSection) break;  // the section has ended
      if (SameName(*name, section)) {
        inSection = p.sectionFound = true;
        p.insertAt = line.next;
        p.insertNeedsBreak = line.next == line.end;
      }
      continue;
    }
    if (!inSection) continue;
    size_t eq = KeyEquals(content, line, key);
    if (eq != std::string::npos) {
      p.keyEquals = eq;
      p.keyLine = &line;
      return p;
    }
    if (!Trim(TextOf(content, line)).empty()) {
      p.insertAt = line.next;
      p.insertNeedsBreak = line.next == line.end;
    }
  }
  return p;
}

std::string LineBreakOf(const std::string& content) {
  if (content.find("\r\n") != std::string::npos) return "\r\n";
  if (content.find('\n') != std::string::npos) return "\n";
  if (content.find('\r') != std::string::npos) return "\r";
#ifdef _WIN32
  return "\r\n";
#else
  return "\n";
#endif
}

bool FitsOnALine(const std::string& s) {
  return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool Quoted(const std::string& v) {
  return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

std::string Unquote(const std::string& v) { return Quoted(v) ? v.substr(1, v.size() - 2) : v; }

// The value as it is stored so that reading gives it back: enclosed in
// quotes when reading would otherwise lose its outer blanks or quotes.
std::string Stored(const std::string& value) {
  if (Trim(value) != value || Quoted(value)) return "\"" + value + "\"";
  return value;
}

// The value of the key Locate found.
std::string ValueAt(const std::string& content, const Place& p) {
  return Unquote(Trim(content.substr(p.keyEquals + 1, p.keyLine->end - p.keyEquals - 1)));
}

}  // namespace

std::optional<std::string> IniFindValue(const std::string& content, const std::string& section,
                                        const std::string& key) {
  std::vector<Line> lines = SplitLines(content);
  Place p = Locate(content, lines, section, key);
  if (!p.keyLine) return std::nullopt;
  return ValueAt(content, p);
}

std::optional<std::string> IniSetValue(const std::string& content, const std::string& section,
                                       const std::string& key, const std::string& value) {
  const std::string k = Trim(key), sec = Trim(section);
  if (k.empty() || k != key || sec != section || !FitsOnALine(key) || !FitsOnALine(section) ||
      !FitsOnALine(value) || key.find('=') != std::string::npos || key[0] == '[' || key[0] == ';' ||
      key[0] == '#' || section.find(']') != std::string::npos) {
    return std::nullopt;
  }
  std::vector<Line> lines = SplitLines(content);
  Place p = Locate(content, lines, section, key);
  std::string out = content;
  const std::string stored = Stored(value);
  if (p.keyLine) {
    // A value that already reads back as asked for stays as it is written.
    if (ValueAt(content, p) == value) return out;
    // Keep the key as written and any blanks after "="; replace the rest.
    size_t from = p.keyEquals + 1;
    while (from < p.keyLine->end && IsBlank(content[from])) ++from;
    out.replace(from, p.keyLine->end - from, stored);
    return out;
  }
  const std::string br = LineBreakOf(content);
  if (p.sectionFound) {
    out.insert(p.insertAt, (p.insertNeedsBreak ? br : "") + key + "=" + stored + br);
    return out;
  }
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += br;
  out += "[" + section + "]" + br + key + "=" + stored + br;
  return out;
}

namespace {
// The whole file; nullopt when it is not there or cannot be read.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream data;
  data << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return data.str();
}

// Whether nothing is at path, as far as can be told.
bool Absent(const std::string& path) {
  std::error_code ec;
  std::filesystem::file_status st = std::filesystem::status(PathFromUtf8(path), ec);
  return st.type() == std::filesystem::file_type::not_found;
}
}  // namespace

std::string IniFileAccess::ReadString(const std::string& path, const std::string& section,
                                      const std::string& key, const std::string& fallback) {
  std::optional<std::string> content = ReadFile(path);
  if (!content) return fallback;
  return IniFindValue(*content, section, key).value_or(fallback);
}

bool IniFileAccess::WriteString(const std::string& path, const std::string& section,
                                const std::string& key, const std::string& value) {
  std::optional<std::string> content = ReadFile(path);
  if (!content) {
    if (!Absent(path)) return false;  // there but unreadable: leave it alone
    content = std::string();
  }
  std::optional<std::string> changed = IniSetValue(*content, section, key, value);
  if (!changed) return false;
  if (*changed == *content) return true;
  std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(changed->data(), static_cast<std::streamsize>(changed->size()));
  out.close();
  return !out.fail();
}
