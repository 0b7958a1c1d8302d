/*
 * Checks how the program's arguments and one environment value are turned into a CommandLine.
 * Recognised options are taken out and stored in their own fields, while everything else stays in
 * Positional in its original order. The second parameter stands for the environment's board
 * choice, with null when there is none. Problems are reported through Error, which is empty on
 * success.
 */
#include "station/command_line.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

TEST(CommandLineTest, BoardOptionsAreNotPositional) {
  CommandLine line = ParseCommandLine({"demo", "--board=sim", "log"}, nullptr);
  EXPECT_EQ(line.Positional, (Args{"demo", "log"}));
  EXPECT_EQ(line.Board, BoardChoice::Sim);
  EXPECT_TRUE(line.Error.empty());
}

TEST(CommandLineTest, HardwareUnlessToldOtherwise) {
  CommandLine line = ParseCommandLine({}, nullptr);
  EXPECT_TRUE(line.Positional.empty());
  EXPECT_EQ(line.Board, BoardChoice::Hardware);
  // An empty environment value counts as not set, not as an unknown board.
  EXPECT_EQ(ParseCommandLine({}, "").Board, BoardChoice::Hardware);
}

TEST(CommandLineTest, EnvironmentChoosesAndTheOptionWins) {
  EXPECT_EQ(ParseCommandLine({"D:\\data"}, "sim").Board, BoardChoice::Sim);
  CommandLine line = ParseCommandLine({"--board=hardware"}, "sim");
  EXPECT_EQ(line.Board, BoardChoice::Hardware);
  EXPECT_TRUE(line.Positional.empty());
}

TEST(CommandLineTest, UnknownBoardIsAnError) {
  EXPECT_FALSE(ParseCommandLine({"--board=emulator"}, nullptr).Error.empty());
  // The environment value is checked as strictly as the option.
  EXPECT_FALSE(ParseCommandLine({}, "real").Error.empty());
  // Other parameters are the station's own, whatever they look like.
  CommandLine line = ParseCommandLine({"--board", "-x"}, nullptr);
  // Without the equals sign, --board is not recognised as the option, so it is kept as a plain
  // argument instead of raising an error.
  EXPECT_TRUE(line.Error.empty());
  EXPECT_EQ(line.Positional, (Args{"--board", "-x"}));
}

TEST(CommandLineTest, DriverLibraryOptionIsNotPositional) {
  CommandLine line =
      ParseCommandLine({"demo", "--d2xx-library=/opt/sim/libd2xx_sim.so", "log"}, nullptr);
  EXPECT_TRUE(line.Error.empty()) << line.Error;
  EXPECT_EQ(line.VendorLibrary, "/opt/sim/libd2xx_sim.so");
  EXPECT_EQ(line.Positional, (Args{"demo", "log"}));
  EXPECT_EQ(line.Board, BoardChoice::Hardware);
  EXPECT_EQ(ParseCommandLine({"demo"}, nullptr).VendorLibrary, "");
}

TEST(CommandLineTest, DriverLibraryNeedsAPathAndTheHardwareBoard) {
  EXPECT_FALSE(ParseCommandLine({"--d2xx-library="}, nullptr).Error.empty());
  // In either order, and with the board chosen by the environment.
  EXPECT_FALSE(ParseCommandLine({"--d2xx-library=x.so", "--board=sim"}, nullptr).Error.empty());
  EXPECT_FALSE(ParseCommandLine({"--board=sim", "--d2xx-library=x.so"}, nullptr).Error.empty());
  EXPECT_FALSE(ParseCommandLine({"--d2xx-library=x.so"}, "sim").Error.empty());
  // The conflict is judged on the board finally chosen: the option overrides "sim" from the
  // environment, so the library path is accepted.
  EXPECT_TRUE(ParseCommandLine({"--d2xx-library=x.so", "--board=hardware"}, "sim").Error.empty());
}

TEST(CommandLineTest, RecordOptionsAreNotPositional) {
  CommandLine line =
      ParseCommandLine({"demo", "--records=/tmp/r.sqlite3", "--records-server", "log"}, nullptr);
  EXPECT_TRUE(line.Error.empty()) << line.Error;
  EXPECT_EQ(line.Positional, (Args{"demo", "log"}));
  EXPECT_EQ(line.RecordsPath, "/tmp/r.sqlite3");
  EXPECT_TRUE(line.RecordsServer);
  EXPECT_FALSE(ParseCommandLine({"demo"}, nullptr).RecordsServer);
  // Like the driver library, the records option needs a path after the equals sign.
  EXPECT_FALSE(ParseCommandLine({"--records="}, nullptr).Error.empty());
}

}  // namespace
