// The registry backend against the real registry of the prefix, with the
// value read back by another process.
#include "platform/windows/windows_registry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "child_process.h"

namespace {

class WindowsRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps runs at the same time apart. The key is only named here, not created,
    // which the missing-key case depends on.
    key_ = "Software\\StationTests\\Registry" + std::to_string(GetCurrentProcessId());
  }
  // Removes the key with its values; the result is ignored.
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str()); }

  std::string key_;
  WindowsRegistry registry_;
};

TEST_F(WindowsRegistryTest, WrittenValueIsReadByAnotherProcess) {
  ASSERT_TRUE(registry_.WriteUserString(key_, "SerialNumber", "000123"));
  ChildProcess child({"registry-expect", key_, "SerialNumber", "000123"});
  ASSERT_TRUE(child.Started());
  // The child compares the strings as text, so the leading zeros must survive as well.
  EXPECT_EQ(child.Wait(), 0);
  // Rewritten: the other process sees the new value, not a cached one.
  ASSERT_TRUE(registry_.WriteUserString(key_, "SerialNumber", "000124"));
  ChildProcess again({"registry-expect", key_, "SerialNumber", "000124"});
  EXPECT_EQ(again.Wait(), 0);
}

TEST_F(WindowsRegistryTest, MissingKeyMissingValueAndNonStringAreToldApart) {
  // Stays the same through all three failed reads, which shows that a failure does not touch the
  // output.
  std::string value = "unchanged";
  EXPECT_EQ(registry_.ReadUserString(key_, "SerialNumber", &value), RegistryRead::KeyMissing);
  // Writing a different value creates the key, so the next read gets past the key and fails at the
  // value.
  ASSERT_TRUE(registry_.WriteUserString(key_, "Other", "x"));
  EXPECT_EQ(registry_.ReadUserString(key_, "SerialNumber", &value), RegistryRead::ValueMissing);
  const DWORD number = 7;
  // Stores a number directly through the Windows API, so that the value exists under the right
  // name but has the wrong type.
  ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, key_.c_str(), "SerialNumber", REG_DWORD, &number,
                            sizeof number),
            ERROR_SUCCESS);
  EXPECT_EQ(registry_.ReadUserString(key_, "SerialNumber", &value), RegistryRead::NotString);
  EXPECT_EQ(value, "unchanged");
  ChildProcess child({"registry-expect", key_, "SerialNumber", "7"});
  // 4 is the child's code for a value that is no string; the type decides before the text "7" is
  // compared.
  EXPECT_EQ(child.Wait(), 4);
}

TEST_F(WindowsRegistryTest, EmptyStringIsAValue) {
  ASSERT_TRUE(registry_.WriteUserString(key_, "SerialNumber", ""));
  std::string value = "unchanged";
  // An empty string must read as Ok and overwrite the output, unlike a missing value.
  EXPECT_EQ(registry_.ReadUserString(key_, "SerialNumber", &value), RegistryRead::Ok);
  EXPECT_EQ(value, "");
}

}  // namespace
