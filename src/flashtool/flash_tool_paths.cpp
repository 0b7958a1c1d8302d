#include "flashtool/flash_tool_paths.h"

#include <map>
#include <string>

#include "platform/utf8.h"

namespace {
// A set, non-empty variable.
const char* Value(const EnvLookup& env, const char* name) {
  const char* v = env(name);
  return (v && *v) ? v : nullptr;
}

#ifndef _WIN32
// $XDG_CONFIG_HOME/FLASHSimple, or ~/.config/FLASHSimple; a relative
// XDG_CONFIG_HOME is ignored, as the base directory rules ask.
std::string ToolConfigDir(const EnvLookup& env) {
  const char* xdg = Value(env, "XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/FLASHSimple";
  const char* home = Value(env, "HOME");
  return std::string(home ? home : "") + "/.config/FLASHSimple";
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
#endif
}  // namespace

FlashToolPaths FlashToolPathsFrom(const EnvLookup& env) {
  FlashToolPaths paths;  // the fixed Windows places
#ifndef _WIN32
  paths.IniPath = ToolConfigDir(env) + "/FLASHSimple.ini";
  paths.ProgramPath = "/opt/FlashSimple/FLASHSimple";
#endif
  if (const char* ini = Value(env, "STATION_FLASH_INI")) paths.IniPath = ini;
#ifndef _WIN32
  // Beside the INI, wherever that is.
  paths.DefaultSettingsPath = DirectoryOf(paths.IniPath) + "/FLASHSimpleSettings.sfp";
#else
  // The tool's own default ("c:FLASHSimpleSettings.sfp") follows the current
  // folder, which is the program's folder under Program Files when started
  // from a shortcut: an absolute place of the user's own instead.
  if (const char* local = Value(env, "LOCALAPPDATA"))
    paths.DefaultSettingsPath = std::string(local) + "\\FLASHSimple\\FLASHSimpleSettings.sfp";
#endif
  if (const char* settings = Value(env, "STATION_FLASH_SETTINGS"))
    paths.DefaultSettingsPath = settings;
  if (const char* program = Value(env, "STATION_FLASH_PROGRAM")) paths.ProgramPath = program;
  return paths;
}

FlashToolPaths FlashToolPathsFromEnvironment() {
  // The values outlive the lookup's pointers to them.
  std::map<std::string, std::string> values;
  return FlashToolPathsFrom([&values](const char* name) -> const char* {
    return values.insert_or_assign(name, EnvironmentUtf8(name)).first->second.c_str();
  });
}
