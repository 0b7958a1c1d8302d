/*
 * Turns the settings file in the data folder into a checked BusSettings, or into nothing. ReadKeys
 * loads the lines into a map under lower-case keys, so every lookup here must use a lower-case
 * name. ReadBusSettings then checks address, target and CA file, bounds the numbers and settles
 * the login last, stopping at the first thing that is unusable. An empty result with an empty
 * error means there is no file; with error text it means the file was there but was refused.
 */
#include "bus/bus_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/utf8.h"

namespace {
std::string Trim(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  const size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char can hold for bytes of UTF-8 text;
  // hence the unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// key = value lines; keys in any letter case; '#' or ';' starts a comment
// line; a [section] line is ignored.
bool ReadKeys(const std::string& path, std::map<std::string, std::string>* keys) {
  std::ifstream in(PathFromUtf8(path));
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
    // Only the first '=' splits the line, so a value may contain more of them: "password = a=b"
    // gives "a=b". A key given twice keeps its last value.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    (*keys)[Lower(Trim(line.substr(0, eq)))] = Trim(line.substr(eq + 1));
  }
  return true;
}

// A relative name is taken from dataDir, not from the process's working folder; an absolute one
// stays as written.
std::string InFolder(const std::string& dataDir, const std::string& name) {
  const std::filesystem::path p = PathFromUtf8(name);
  return p.is_absolute() ? name : Utf8FromPath(PathFromUtf8(dataDir) / p);
}

// The credentials file: "user = ..." and "password = ..." lines, readable
// by its owner only (on Windows the user's own folder's rights keep it).
bool ReadCredentials(const std::string& path, BusSettings* s, std::string* error) {
#ifndef _WIN32
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    *error = "the bus credentials file " + path + " cannot be read";
    return false;
  }
  // One permission bit for group or others is enough to refuse: 0640 fails, 0600 passes.
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    *error = "the bus credentials file " + path +
             " may be read by others (chmod 600 it): it is not used";
    return false;
  }
#endif
  std::map<std::string, std::string> keys;
  if (!ReadKeys(path, &keys)) {
    *error = "the bus credentials file " + path + " cannot be read";
    return false;
  }
  s->User = keys["user"];
  s->Password = keys["password"];
  return true;
}
}  // namespace

std::optional<BusSettings> ReadBusSettings(
    const std::string& dataDir, const std::string& defaultHandle,
    const std::function<std::string(const std::string&)>& env, std::string* error) {
  error->clear();
  const std::string path = InFolder(dataDir, kBusSettingsFile);
  std::error_code ec;
  if (!std::filesystem::exists(PathFromUtf8(path), ec)) return std::nullopt;
  std::map<std::string, std::string> keys;
  if (!ReadKeys(path, &keys)) {
    *error = path + " cannot be read";
    return std::nullopt;
  }
  BusSettings s;
  s.Address = keys["address"];
  s.Target = keys["target"];
  s.Handle = keys["handle"].empty() ? defaultHandle : keys["handle"];
  // rfind from position 0 can match only at the very start, so this is a prefix test, and a
  // case-sensitive one.
  if (s.Address.rfind("amqp://", 0) != 0 && !s.Tls()) {
    *error = path + ": Address must be amqp://host:port or amqps://host:port";
    return std::nullopt;
  }
  if (s.Target.empty()) {
    *error = path + ": no Target (e.g. /exchange/cfx/station)";
    return std::nullopt;
  }
  if (!keys["cafile"].empty()) s.CaFile = InFolder(dataDir, keys["cafile"]);
  if (s.Tls() && s.CaFile.empty()) {
    *error = path + ": amqps needs CaFile, the CA the broker's certificate is checked against";
    return std::nullopt;
  }
  const std::string anonymous = Lower(keys["anonymous"]);
  s.Anonymous = anonymous == "yes" || anonymous == "true" || anonymous == "1";
  // An absent key keeps the struct's default. Text that is no number reads as 0 and is raised to
  // the minimum: "abc" gives 1, 900 gives 300.
  if (!keys["heartbeatseconds"].empty())
    s.HeartbeatSeconds = std::clamp(std::atoi(keys["heartbeatseconds"].c_str()), 1, 300);
  if (!keys["outboxlimit"].empty())
    s.OutboxLimit = std::max<int64_t>(100, std::atoll(keys["outboxlimit"].c_str()));
  if (!keys["settleseconds"].empty())
    s.SettleSeconds = std::clamp(std::atoi(keys["settleseconds"].c_str()), 1, 600);
  if (!keys["maxmessagebytes"].empty())
    s.MaxMessageBytes = std::max<int64_t>(0, std::atoll(keys["maxmessagebytes"].c_str()));
  if (!s.Anonymous) {
    s.User = env(kBusUserVariable);
    s.Password = env(kBusPasswordVariable);
    // The credentials file is consulted only when the environment names no user, and it then
    // replaces user and password together.
    if (s.User.empty() && !keys["credentials"].empty() &&
        !ReadCredentials(InFolder(dataDir, keys["credentials"]), &s, error)) {
      return std::nullopt;
    }
    if (s.User.empty()) {
      *error = path + ": no login for the bus (Credentials file, " + kBusUserVariable + " and " +
               kBusPasswordVariable + ", or Anonymous = yes)";
      return std::nullopt;
    }
  }
  return s;
}
