/*
 * Checks how FlashToolPathsFrom turns environment variables into the INI path, the default
 * settings path and the program path. Each case holds a small map in place of the process
 * environment, and a lookup lambda hands its entries to the function, so the results don't depend
 * on the machine running the tests. The preprocessor picks one of two sets: a parameterized suite
 * for builds other than Windows, and a single looping test for Windows, where the INI and program
 * paths are the same in every case.
 */
#include "flashtool/flash_tool_paths.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

#ifndef _WIN32
// One environment and the three paths it must give. The name becomes part of the test's name, so
// it may hold only letters, digits and underscores and must be unique in the table.
struct PathsCase {
  const char* name;
  std::map<std::string, std::string> env;
  FlashToolPaths expected;
};

class FlashToolPathsTest : public ::testing::TestWithParam<PathsCase> {};

TEST_P(FlashToolPathsTest, FollowsTheEnvironment) {
  const PathsCase& c = GetParam();
  FlashToolPaths p = FlashToolPathsFrom([&](const char* name) -> const char* {
    auto it = c.env.find(name);
    // Null stands for a variable that is not set, while an entry with an empty value gives a
    // pointer to "". The cases need that difference. The pointer refers into the case's own map,
    // which outlives the call.
    return it == c.env.end() ? nullptr : it->second.c_str();
  });
  EXPECT_EQ(p.IniPath, c.expected.IniPath);
  EXPECT_EQ(p.DefaultSettingsPath, c.expected.DefaultSettingsPath);
  EXPECT_EQ(p.ProgramPath, c.expected.ProgramPath);
}

// Expected paths are listed as INI, default settings, program. An INI override also moves the
// settings file: "/tmp/t1/tool.ini" gives "/tmp/t1/FLASHSimpleSettings.sfp", unless
// STATION_FLASH_SETTINGS names one itself.
INSTANTIATE_TEST_SUITE_P(
    Linux, FlashToolPathsTest,
    ::testing::Values(
        PathsCase{"UnderXdgConfigHome",
                  {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/op"}},
                  {"/cfg/FLASHSimple/FLASHSimple.ini", "/cfg/FLASHSimple/FLASHSimpleSettings.sfp",
                   "/opt/FlashSimple/FLASHSimple"}},
        PathsCase{"UnderHomeWithoutXdg",
                  {{"HOME", "/home/op"}},
                  {"/home/op/.config/FLASHSimple/FLASHSimple.ini",
                   "/home/op/.config/FLASHSimple/FLASHSimpleSettings.sfp",
                   "/opt/FlashSimple/FLASHSimple"}},
        PathsCase{"RelativeOrEmptyXdgIgnored",
                  {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/op"}},
                  {"/home/op/.config/FLASHSimple/FLASHSimple.ini",
                   "/home/op/.config/FLASHSimple/FLASHSimpleSettings.sfp",
                   "/opt/FlashSimple/FLASHSimple"}},
        PathsCase{"IniOverrideMovesTheDefaultSettingsBesideIt",
                  {{"HOME", "/home/op"}, {"STATION_FLASH_INI", "/tmp/t1/tool.ini"}},
                  {"/tmp/t1/tool.ini", "/tmp/t1/FLASHSimpleSettings.sfp",
                   "/opt/FlashSimple/FLASHSimple"}},
        PathsCase{"EveryOverride",
                  {{"HOME", "/home/op"},
                   {"STATION_FLASH_INI", "/a/x.ini"},
                   {"STATION_FLASH_SETTINGS", "/b/s.sfp"},
                   {"STATION_FLASH_PROGRAM", "/c/flashsimple-sim"}},
                  {"/a/x.ini", "/b/s.sfp", "/c/flashsimple-sim"}},
        PathsCase{
            "EmptyOverridesIgnored",
            {{"HOME", "/h"}, {"STATION_FLASH_INI", ""}, {"STATION_FLASH_PROGRAM", ""}},
            {"/h/.config/FLASHSimple/FLASHSimple.ini",
             "/h/.config/FLASHSimple/FLASHSimpleSettings.sfp", "/opt/FlashSimple/FLASHSimple"}},
        PathsCase{"BareIniNameKeepsSettingsInTheWorkingDirectory",
                  {{"HOME", "/h"}, {"STATION_FLASH_INI", "tool.ini"}},
                  {"tool.ini", "./FLASHSimpleSettings.sfp", "/opt/FlashSimple/FLASHSimple"}}),
    [](const ::testing::TestParamInfo<PathsCase>& info) { return std::string(info.param.name); });
#else
// Holds just the settings path, the one result that varies here. The name is free text for failure
// messages, not part of a test name.
struct WindowsCase {
  const char* name;
  std::map<std::string, std::string> env;
  const char* settings;
};

// The tool's fixed INI and program; the default settings file in the
// user's own folder, absolute, never relative to the current folder.
TEST(FlashToolPathsTest, WindowsKeepsTheToolsFixedPlacesAndAnAbsoluteSettingsFile) {
  const WindowsCase cases[] = {
      {"user's folder",
       {{"LOCALAPPDATA", "C:\\Users\\op\\AppData\\Local"}},
       "C:\\Users\\op\\AppData\\Local\\FLASHSimple\\FLASHSimpleSettings.sfp"},
      {"named file wins",
       {{"LOCALAPPDATA", "C:\\L"}, {"STATION_FLASH_SETTINGS", "D:\\s.sfp"}},
       "D:\\s.sfp"},
      {"no user folder: the tool's own default", {}, "c:FLASHSimpleSettings.sfp"},
  };
  for (const WindowsCase& c : cases) {
    FlashToolPaths p = FlashToolPathsFrom([&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(p.IniPath, "c:\\Windows\\FLASHSimple.ini") << c.name;
    EXPECT_EQ(p.DefaultSettingsPath, c.settings) << c.name;
    EXPECT_EQ(p.ProgramPath, "C:\\FlashSimple\\FLASHSimple.exe") << c.name;
  }
}
#endif

}  // namespace
