/*
 * Stores string values in a text file of bracketed sections with name=value lines, and parses that
 * file anew for each read and write. A write changes one entry in memory, renders all the sections
 * and puts the result in place of the old file through a temporary file and a rename. Blank lines,
 * comment lines and lines without an equals sign are skipped on loading, so a write does not carry
 * them over.
 */
#include "platform/linux/file_registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace {

struct Entry {
  std::string name;
  std::string value;
};
struct Section {
  std::string key;
  std::vector<Entry> entries;
};

// Values may hold any text; line breaks and backslashes are escaped so that
// every value stays on its line.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A backslash takes the next character with it, in one pass from left to right: backslash,
// backslash, n gives a backslash and an n, not a line break. A lone backslash at the very end is
// kept.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[++i];
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

// False when the file exists but cannot be read; a missing file is empty.
bool Load(const std::string& path, std::vector<Section>* sections) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return access(path.c_str(), F_OK) != 0;
  std::string line;
  while (std::getline(in, line)) {
    // Escape writes a carriage return in a value as a backslash and r, so one at the end of a line
    // comes from CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      sections->push_back({line.substr(1, line.size() - 2), {}});
      continue;
    }
    // The first equals sign splits the line, so a=b=c gives the name a and the value b=c; this is
    // why names must not hold one.
    size_t equals = line.find('=');
    if (equals == std::string::npos || sections->empty()) continue;
    sections->back().entries.push_back({line.substr(0, equals), Unescape(line.substr(equals + 1))});
  }
  return true;
}

std::string Render(const std::vector<Section>& sections) {
  std::ostringstream out;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (i) out << "\n";
    out << "[" << sections[i].key << "]\n";
    for (const Entry& e : sections[i].entries) out << e.name << "=" << Escape(e.value) << "\n";
  }
  return out.str();
}

bool MakeDirectories(const std::string& dir) {
  if (dir.empty()) return true;
  struct stat status;
  if (stat(dir.c_str(), &status) == 0) return S_ISDIR(status.st_mode);
  size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir.substr(0, slash))) {
    return false;
  }
  // Another process may have made the directory since the stat above, so EEXIST counts as success.
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteWhole(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Same directory, so the rename replaces the file in one step.
bool ReplaceFile(const std::string& path, const std::string& bytes) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash);
  if (!MakeDirectories(dir)) return false;
  std::string temp = path + ".XXXXXX";
  // mkstemp writes the chosen name over the six X's, so it needs a writable, zero-terminated copy.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  // The bytes must be on disk before the rename, or a power cut could leave the final name on an
  // incomplete file.
  bool ok = WriteWhole(fd, bytes) && fsync(fd) == 0;
  // close stands first in the expression so that the descriptor is released even when the write
  // failed.
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(name.data(), path.c_str()) == 0;
  if (!ok) unlink(name.data());
  return ok;
}

}  // namespace

FileRegistry::FileRegistry() : path_(DefaultPath()) {}
FileRegistry::FileRegistry(std::string path) : path_(std::move(path)) {}

std::string FileRegistry::DefaultPath() {
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute XDG_CONFIG_HOME counts.
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      const passwd* user = getpwuid(getuid());
      home = user ? user->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return "";
    base = std::string(home) + "/.config";
  }
  return base + "/dornick-station/registry.ini";
}

// The first section with the key decides, even if a later one repeats it. An unreadable file and
// an empty path both count as KeyMissing.
RegistryRead FileRegistry::ReadUserString(const std::string& key, const std::string& name,
                                          std::string* value) {
  std::vector<Section> sections;
  if (path_.empty() || !Load(path_, &sections)) return RegistryRead::KeyMissing;
  for (const Section& section : sections) {
    if (section.key != key) continue;
    for (const Entry& e : section.entries) {
      if (e.name == name) {
        *value = e.value;
        return RegistryRead::Ok;
      }
    }
    return RegistryRead::ValueMissing;
  }
  return RegistryRead::KeyMissing;
}

bool FileRegistry::WriteUserString(const std::string& key, const std::string& name,
                                   const std::string& value) {
  // These characters would break the line format in a name or key. The value needs no such check,
  // since Escape keeps it on one line.
  if (path_.empty() || name.empty() || name.find_first_of("=\r\n") != std::string::npos ||
      key.find_first_of("[]\r\n") != std::string::npos) {
    return false;
  }
  std::vector<Section> sections;
  // Going on after a failed load would replace an existing file with one that holds just this
  // value.
  if (!Load(path_, &sections)) return false;
  Section* target = nullptr;
  for (Section& section : sections) {
    if (section.key == key) {
      target = &section;
      break;
    }
  }
  if (!target) {
    sections.push_back({key, {}});
    target = &sections.back();
  }
  bool replaced = false;
  for (Entry& e : target->entries) {
    if (e.name == name) {
      e.value = value;
      replaced = true;
      break;
    }
  }
  if (!replaced) target->entries.push_back({name, value});
  return ReplaceFile(path_, Render(sections));
}

bool FileRegistry::WriteMachineBinary(const std::string&, const std::string&, const unsigned char*,
                                      int) {
  return false;
}
