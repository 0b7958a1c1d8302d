#include "app/data_folder_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct CopyFixture : ::testing::Test {
  CopyFixture() {
    fs::create_directories(program + "/demo");
    tmp.Write("program/demo/Serial.csv", "000004,01/01/26,DN-2010\r\n");
    tmp.Write("program/demo/Dornick.csv", "Part Number,Hardware Type,Firmware,Chip Serial\r\n");
  }
  TempDir tmp;
  std::string program = tmp.File("program");
  std::string user = tmp.File("user/Dornick Station");
};

// The demo folder of the program's folder is copied whole on first use and
// used from the copy; the program's folder is never written.
TEST_F(CopyFixture, BareNameIsUsedThroughTheUsersCopy) {
  const std::string used = UserCopyOfDataFolder(program, "demo", user);
  EXPECT_TRUE(fs::equivalent(used, user + "/demo"));
  EXPECT_EQ(TempDir::Read(user + "/demo/Serial.csv"), "000004,01/01/26,DN-2010\r\n");
  EXPECT_TRUE(fs::exists(user + "/demo/Dornick.csv"));
  EXPECT_FALSE(fs::exists(user + "/demo.partial"));
  // The copy is the user's from now on: it is not copied over again.
  tmp.Write("user/Dornick Station/demo/Serial.csv", "000005,01/01/26,DN-2010\r\n");
  EXPECT_EQ(UserCopyOfDataFolder(program, "demo.dir", user), used);
  EXPECT_EQ(TempDir::Read(user + "/demo/Serial.csv"), "000005,01/01/26,DN-2010\r\n");
  EXPECT_EQ(TempDir::Read(program + "/demo/Serial.csv"), "000004,01/01/26,DN-2010\r\n");
}

// Whatever is not a folder of the program's folder named by a bare name is
// used as given, and nothing is copied.
TEST_F(CopyFixture, OtherFoldersAreUsedAsGiven) {
  const std::string absolute = tmp.File("line1");
  const std::string given[] = {absolute, "./demo", "C:\\\\data\\\\demo", "D:demo", "line9",
                               "..",     ""};
  for (const std::string& argument : given)
    EXPECT_EQ(UserCopyOfDataFolder(program, argument, user), argument) << argument;
  EXPECT_EQ(UserCopyOfDataFolder(program, "demo", ""), "demo");  // no user folder known
  EXPECT_FALSE(fs::exists(user));
}

}  // namespace
