/*
 * Tests a registry kept as a text file, with one section for each key and one line for each value.
 * The tests cover where the file lives, what a read reports when the file, key or value is
 * missing, and what a write leaves in the file. Environment variables are pointed at a temporary
 * directory or the path is given outright, so the user's own registry file is not touched.
 */
#include "platform/linux/file_registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace {

// The key is used as the section name as it stands, backslashes included.
constexpr const char* kKey = "Software\\VostraneLabs\\Rigwell";

// Sets an environment variable for one test and puts it back afterwards.
class ScopedEnv {
 public:
  // A null value removes the variable for the test instead of setting it.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string, because setenv may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  // Empty when the variable was not set, which is not the same as set to an empty string; the
  // destructor then unsets it again.
  std::optional<std::string> old_;
};

TEST(FileRegistryTest, LivesUnderXdgConfigHome) {
  TempDir dir;
  ScopedEnv config("XDG_CONFIG_HOME", dir.Path().c_str());
  EXPECT_EQ(FileRegistry::DefaultPath(), dir.Path() + "/dornick-station/registry.ini");
}

TEST(FileRegistryTest, FallsBackToHomeConfigWhenXdgIsUnsetOrRelative) {
  TempDir dir;
  ScopedEnv home("HOME", dir.Path().c_str());
  {
    // The inner block ends this override before the next one begins, so each restores what it
    // found.
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(FileRegistry::DefaultPath(), dir.Path() + "/.config/dornick-station/registry.ini");
  }
  // A relative path is passed over as if the variable were unset.
  ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
  EXPECT_EQ(FileRegistry::DefaultPath(), dir.Path() + "/.config/dornick-station/registry.ini");
}

TEST(FileRegistryTest, MissingFileMeansMissingKey) {
  TempDir dir;
  ScopedEnv config("XDG_CONFIG_HOME", dir.Path().c_str());
  FileRegistry registry;
  std::string value = "untouched";
  EXPECT_EQ(registry.ReadUserString(kKey, "SerialNumber", &value), RegistryRead::KeyMissing);
  // A failed read leaves the caller's string alone.
  EXPECT_EQ(value, "untouched");
}

TEST(FileRegistryTest, WriteCreatesThePrivateFileAndReadsBack) {
  TempDir dir;
  ScopedEnv config("XDG_CONFIG_HOME", dir.Path().c_str());
  FileRegistry registry;
  ASSERT_TRUE(registry.WriteUserString(kKey, "SerialNumber", "000124"));
  std::string value;
  EXPECT_EQ(registry.ReadUserString(kKey, "SerialNumber", &value), RegistryRead::Ok);
  EXPECT_EQ(value, "000124");
  // The two failures are told apart: the section exists without this value here, while the next
  // read finds no such section.
  EXPECT_EQ(registry.ReadUserString(kKey, "Other", &value), RegistryRead::ValueMissing);
  EXPECT_EQ(registry.ReadUserString("Software\\Elsewhere", "SerialNumber", &value),
            RegistryRead::KeyMissing);
  EXPECT_EQ(TempDir::Read(dir.File("dornick-station/registry.ini")),
            "[Software\\VostraneLabs\\Rigwell]\nSerialNumber=000124\n");
  struct stat status;
  ASSERT_EQ(stat(registry.Path().c_str(), &status), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // Only the file itself: no temporary file stays behind.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("dornick-station"))) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(FileRegistryTest, RewriteKeepsOtherKeysAndValues) {
  TempDir dir;
  // The file starts with a comment, Windows line breaks and a second key, as one edited by hand
  // might.
  std::string path = dir.Write("registry.ini",
                               "; kept by hand\r\n"
                               "[Software\\Other]\r\n"
                               "Colour=blue\r\n"
                               "\r\n"
                               "[Software\\VostraneLabs\\Rigwell]\r\n"
                               "SerialNumber=000100\r\n"
                               "Station=3\r\n");
  FileRegistry registry(path);
  std::string value;
  ASSERT_EQ(registry.ReadUserString(kKey, "SerialNumber", &value), RegistryRead::Ok);
  EXPECT_EQ(value, "000100");
  ASSERT_TRUE(registry.WriteUserString(kKey, "SerialNumber", "000101"));
  // A line break inside a value would split its line, and a backslash must not be taken for an
  // escape on the way back; both have to survive the round trip.
  ASSERT_TRUE(registry.WriteUserString("Software\\Third", "A", "line one\nback\\slash"));
  // A second object on the same path shows what is in the file, not what the first one may
  // remember.
  FileRegistry again(path);
  EXPECT_EQ(again.ReadUserString(kKey, "SerialNumber", &value), RegistryRead::Ok);
  EXPECT_EQ(value, "000101");
  EXPECT_EQ(again.ReadUserString(kKey, "Station", &value), RegistryRead::Ok);
  EXPECT_EQ(value, "3");
  EXPECT_EQ(again.ReadUserString("Software\\Other", "Colour", &value), RegistryRead::Ok);
  EXPECT_EQ(value, "blue");
  EXPECT_EQ(again.ReadUserString("Software\\Third", "A", &value), RegistryRead::Ok);
  EXPECT_EQ(value, "line one\nback\\slash");
}

TEST(FileRegistryTest, DirectoryInTheWayFailsTheWrite) {
  TempDir dir;
  dir.Write("blocker", "a file where a directory should be");
  // The parent of the path is a regular file, so no directory can be made there, not even by root.
  // The write reports failure, and the read treats the file as missing.
  FileRegistry registry(dir.File("blocker/registry.ini"));
  EXPECT_FALSE(registry.WriteUserString(kKey, "SerialNumber", "000001"));
  std::string value;
  EXPECT_EQ(registry.ReadUserString(kKey, "SerialNumber", &value), RegistryRead::KeyMissing);
}

TEST(FileRegistryTest, NoMachineWideValues) {
  TempDir dir;
  FileRegistry registry(dir.File("registry.ini"));
  const unsigned char one = 1;
  // Refused outright, and without creating the file as a user value would.
  EXPECT_FALSE(registry.WriteMachineBinary("SYSTEM\\CurrentControlSet\\Control\\UsbFlags",
                                           "IgnoreHWSerNum04036001", &one, 1));
  EXPECT_FALSE(std::filesystem::exists(dir.File("registry.ini")));
}

}  // namespace
