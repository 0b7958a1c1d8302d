// The libftdi backend on a machine without FTDI units (the build
// machines have no USB at all): it must start, list nothing and refuse to
// open, with driver statuses and without crashing. With hardware attached
// these tests are skipped; docs/linux-hardware.md lists the checks to make
// on a station then.
#include "platform/linux/libftdi_driver.h"

#include <gtest/gtest.h>

using namespace d2xx;

namespace {

class LibftdiDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A driver that did not start leaves the tests running, since they also check what its calls
    // answer in that state.
    if (!driver_.Started()) return;
    DWORD count = 0;
    ASSERT_EQ(driver_.FT_CreateDeviceInfoList(&count), FT_OK);
    // A skip or a fatal failure in SetUp keeps the test body from running, so the bodies may take
    // it that a started driver sees no units.
    if (count > 0) GTEST_SKIP() << count << " FTDI units attached";
  }
  LibftdiDriver driver_;
};

TEST_F(LibftdiDriverTest, ListsNothingOrSaysWhyNot) {
  // 99 is a value no call here should return, so a count of 0 below shows that the call wrote it,
  // on failure as well as on success.
  DWORD count = 99;
  const FT_STATUS status = driver_.FT_CreateDeviceInfoList(&count);
  if (driver_.Started()) {
    EXPECT_EQ(status, FT_OK);
    EXPECT_EQ(count, 0u);
    FT_DEVICE_LIST_INFO_NODE list[2] = {};
    count = 99;
    EXPECT_EQ(driver_.FT_GetDeviceInfoList(list, &count), FT_OK);
    EXPECT_EQ(count, 0u);
  } else {
    EXPECT_EQ(status, FT_OTHER_ERROR);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(driver_.StartError().empty());
  }
}

TEST_F(LibftdiDriverTest, OpenFailsWithAStatus) {
  // The handle starts out non-null so that the null check below proves a failed FT_Open clears it.
  FT_HANDLE handle = reinterpret_cast<FT_HANDLE>(0x1);
  const FT_STATUS status = driver_.FT_Open(0, &handle);
  EXPECT_EQ(status, driver_.Started() ? FT_DEVICE_NOT_FOUND : FT_OTHER_ERROR);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(driver_.FT_Open(-1, &handle), driver_.Started() ? FT_DEVICE_NOT_FOUND : FT_OTHER_ERROR);
}

TEST_F(LibftdiDriverTest, EveryCallRefusesAHandleItDidNotGive) {
  int stranger = 0;
  // Neither handle came from FT_Open: one is null, the other a real address of something else. The
  // expected status does not depend on Started(), so the handle check must work without a running
  // backend too.
  for (FT_HANDLE handle : {static_cast<FT_HANDLE>(nullptr), static_cast<FT_HANDLE>(&stranger)}) {
    DWORD a = 0, b = 0, c = 0;
    FT_DEVICE type = 0;
    char serial[16], description[64];
    uint8_t bytes[4] = {};
    // Signature2 is 0 here, which EepromPlanFor refuses with FT_INVALID_PARAMETER. Expecting
    // FT_INVALID_HANDLE from FT_EE_Program therefore also fixes the order: handle first, record
    // second.
    FT_PROGRAM_DATA data{};
    EXPECT_EQ(driver_.FT_Close(handle), FT_INVALID_HANDLE);
    EXPECT_EQ(driver_.FT_GetDeviceInfo(handle, &type, &a, serial, description, nullptr),
              FT_INVALID_HANDLE);
    EXPECT_EQ(driver_.FT_SetLatencyTimer(handle, 16), FT_INVALID_HANDLE);
    EXPECT_EQ(driver_.FT_ResetDevice(handle), FT_INVALID_HANDLE);
    EXPECT_EQ(driver_.FT_SetBaudRate(handle, 9600), FT_INVALID_HANDLE);
    EXPECT_EQ(driver_.FT_SetDataCharacteristics(handle, 8, 0, 0), FT_INVALID_HANDLE);
    EXPECT_EQ(driver_.FT_SetFlowControl(handle, 0, 0, 0), FT_INVALID_HANDLE);
    EXPECT_EQ(driver_.FT_SetChars(handle, 0, 0, 0, 0), FT_INVALID_HANDLE);
    EXPECT_EQ(driver_.FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX), FT_INVALID_HANDLE);
    EXPECT_EQ(driver_.FT_GetStatus(handle, &a, &b, &c), FT_INVALID_HANDLE);
    EXPECT_EQ(driver_.FT_GetQueueStatus(handle, &a), FT_INVALID_HANDLE);
    EXPECT_EQ(driver_.FT_Read(handle, bytes, sizeof bytes, &a), FT_INVALID_HANDLE);
    EXPECT_EQ(driver_.FT_Write(handle, bytes, sizeof bytes, &a), FT_INVALID_HANDLE);
    EXPECT_EQ(driver_.FT_EE_Program(handle, &data), FT_INVALID_HANDLE);
  }
}

}  // namespace
