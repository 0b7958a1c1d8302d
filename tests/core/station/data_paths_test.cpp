/*
 * Checks how the data directory is worked out from the program's path and an optional argument,
 * and how file paths are built from it. ResolveDataDirectory yields a drive and a directory, which
 * MakePath joins with a name and an extension. Windows and POSIX forms go through the same
 * functions as plain strings, so no file or directory has to exist. The last test covers the
 * horizontal position of the main window.
 */
#include "station/data_paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sequence/startup.h"

namespace {

// An argument of nullopt means that none was given, which is not the same as an empty string.
struct DataPathCase {
  const char* name;
  std::string program;
  std::optional<std::string> argument;
  std::string configPath;
  std::string serialPath;
};

// gtest finds this by argument-dependent lookup and prints the case's name instead of a dump of
// the struct's bytes.
void PrintTo(const DataPathCase& c, std::ostream* os) { *os << c.name; }

class DataPathTest : public ::testing::TestWithParam<DataPathCase> {};

TEST_P(DataPathTest, BuildsBothDataFilePaths) {
  const DataPathCase& c = GetParam();
  // ResolveDataDirectory takes a pointer, so a missing argument is passed as null and a given one
  // as the address of the string inside the optional.
  DataDirectory data = ResolveDataDirectory(c.program, c.argument ? &*c.argument : nullptr);
  EXPECT_EQ(MakePath(data.Drive, data.Dir, "Dornick", ".csv"), c.configPath);
  EXPECT_EQ(MakePath(data.Drive, data.Dir, "Serial", ".csv"), c.serialPath);
}

// Parts missing from the argument come from the program's path: "line2" goes below X:\tools\,
// "\shared\line3" takes only the drive X:, and "D:" takes only the directory \tools\. The last
// component counts as a directory even without a closing separator, and loses its extension, so
// line1.old becomes line1. "./demo" has a directory part of its own and stays relative.
INSTANTIATE_TEST_SUITE_P(
    Examples, DataPathTest,
    ::testing::Values(
        DataPathCase{"NoArgumentUsesProgramDirectory", "X:\\tools\\station.exe", std::nullopt,
                     "X:\\tools\\Dornick.csv", "X:\\tools\\Serial.csv"},
        DataPathCase{"BareNameIsSubdirectoryOfProgramDirectory", "X:\\tools\\station.exe", "line2",
                     "X:\\tools\\line2\\Dornick.csv", "X:\\tools\\line2\\Serial.csv"},
        DataPathCase{"DirectoryWithoutTrailingSeparator", "X:\\tools\\station.exe", "D:\\data",
                     "D:\\data\\Dornick.csv", "D:\\data\\Serial.csv"},
        DataPathCase{"DirectoryWithTrailingSeparator", "X:\\tools\\station.exe", "D:\\data\\",
                     "D:\\data\\Dornick.csv", "D:\\data\\Serial.csv"},
        DataPathCase{"ExtensionOfTheLastComponentIsDropped", "X:\\tools\\station.exe",
                     "C:\\data\\line1.old", "C:\\data\\line1\\Dornick.csv",
                     "C:\\data\\line1\\Serial.csv"},
        DataPathCase{"MissingDriveComesFromTheProgram", "X:\\tools\\station.exe", "\\shared\\line3",
                     "X:\\shared\\line3\\Dornick.csv", "X:\\shared\\line3\\Serial.csv"},
        DataPathCase{"DriveAloneKeepsTheProgramDirectory", "X:\\tools\\station.exe",
                     "D:", "D:\\tools\\Dornick.csv", "D:\\tools\\Serial.csv"},
        DataPathCase{"ForwardSlashesOnWindows", "X:\\tools\\station.exe", "C:/data/line1",
                     "C:/data/line1/Dornick.csv", "C:/data/line1/Serial.csv"},
        DataPathCase{"PosixNoArgument", "/opt/station/bin/station", std::nullopt,
                     "/opt/station/bin/Dornick.csv", "/opt/station/bin/Serial.csv"},
        DataPathCase{"PosixAbsoluteDirectory", "/opt/station/bin/station", "/home/op/data",
                     "/home/op/data/Dornick.csv", "/home/op/data/Serial.csv"},
        DataPathCase{"PosixAbsoluteDirectoryWithSlash", "/opt/station/bin/station",
                     "/home/op/data/", "/home/op/data/Dornick.csv", "/home/op/data/Serial.csv"},
        DataPathCase{"PosixRelativeToWorkingDirectory", "/opt/station/bin/station", "./demo",
                     "./demo/Dornick.csv", "./demo/Serial.csv"},
        DataPathCase{"PosixBareName", "/opt/station/bin/station", "demo",
                     "/opt/station/bin/demo/Dornick.csv", "/opt/station/bin/demo/Serial.csv"}),
    [](const ::testing::TestParamInfo<DataPathCase>& info) {
      // Becomes part of the test's name, so each name must be unique and made of letters, digits
      // or underscores.
      return std::string(info.param.name);
    });

TEST(SplitPathTest, DriveDirectoryNameAndExtension) {
  // The directory ends at the last separator of either kind, and only the last dot after it starts
  // the extension. The dot in a.b therefore stays in the directory and .tar stays in the name. Put
  // together again, the four parts give the original path.
  PathParts p = SplitPath("C:\\a.b\\c/prog.tar.gz");
  EXPECT_EQ(p.Drive, "C:");
  EXPECT_EQ(p.Dir, "\\a.b\\c/");
  EXPECT_EQ(p.Name, "prog.tar");
  EXPECT_EQ(p.Ext, ".gz");
  PathParts bare = SplitPath("station");
  EXPECT_EQ(bare.Drive, "");
  EXPECT_EQ(bare.Dir, "");
  EXPECT_EQ(bare.Name, "station");
  EXPECT_EQ(bare.Ext, "");
}

TEST(MakePathTest, ExtensionIsAppendedToANameThatHasOne) {
  // The .v2 is kept as part of the name; replacing it would lead to a different file.
  EXPECT_EQ(MakePath("D:", "\\data\\", "kelpa.v2", ".a37"), "D:\\data\\kelpa.v2.a37");
  EXPECT_EQ(MakePath("", "", "fw", ".a37"), "fw.a37");
}

TEST(MainWindowLeftTest, CentresA640PixelAreaTruncatingTowardZero) {
  // (1024 - 640) / 2 is 192. An area narrower than 640 gives a negative position: (600 - 640) / 2
  // is -20.
  EXPECT_EQ(MainWindowLeft(1024), 192);
  EXPECT_EQ(MainWindowLeft(600), -20);
  EXPECT_EQ(MainWindowLeft(639), 0);  // -1 / 2 is 0, not -1
  EXPECT_EQ(MainWindowLeft(641), 0);
  EXPECT_EQ(MainWindowLeft(1921), 640);
}

}  // namespace
