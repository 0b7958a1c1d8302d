// A read path that needs the in-process bus's call hook: the unit drops off
// the bus at the moment FT_Read is called. The other write and read paths
// run on both drivers in ftdi_port_test.cpp.
#include <gtest/gtest.h>

#include <vector>

#include "support/sim_port_fixture.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

class FtdiWriteReadTest : public ::testing::Test, public SimPortFixture {};

TEST_F(FtdiWriteReadTest, ReadRecoveryFailureAfterAReadError) {
  SimFtUnit& unit = AddBoardUnit();
  ASSERT_TRUE(port.Open());
  const uint8_t bytes[4] = {1, 2, 3, 4};
  unit.SendToHost(bytes, sizeof bytes);
  bus.OnCall = [&](FtCall call) {
    if (call == FtCall::Read) bus.Unplug(unit);
  };
  std::vector<uint8_t> buffer(100);
  CaptureStdout();
  EXPECT_EQ(port.Read(buffer.data(), 100), -1);
  EXPECT_EQ(GetCapturedStdout(), "USB: Read returned error status 4!\nUSB: Read Recovery Failed\n");
}

}  // namespace
