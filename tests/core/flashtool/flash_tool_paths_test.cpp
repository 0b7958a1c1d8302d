#include "flashtool/flash_tool_paths.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

#ifndef _WIN32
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
    return it == c.env.end() ? nullptr : it->second.c_str();
  });
  EXPECT_EQ(p.IniPath, c.expected.IniPath);
  EXPECT_EQ(p.DefaultSettingsPath, c.expected.DefaultSettingsPath);
  EXPECT_EQ(p.ProgramPath, c.expected.ProgramPath);
}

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
TEST(FlashToolPathsTest, WindowsKeepsTheToolsFixedPlaces) {
  FlashToolPaths p = FlashToolPathsFrom([](const char*) -> const char* { return nullptr; });
  EXPECT_EQ(p.IniPath, "c:\\Windows\\FLASHSimple.ini");
  EXPECT_EQ(p.DefaultSettingsPath, "c:FLASHSimpleSettings.sfp");
  EXPECT_EQ(p.ProgramPath, "C:\\FlashSimple\\FLASHSimple.exe");
}
#endif

}  // namespace
