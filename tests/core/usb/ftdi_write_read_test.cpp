#include <gtest/gtest.h>

#include <numeric>

#include "support/sim_port_fixture.h"

using namespace d2xx;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Records what reaches the board's side of the unit.
struct Sink : SimSerialPeer {
  std::vector<uint8_t> bytes;
  void ReceiveFromHost(const uint8_t* b, size_t n) override { bytes.insert(bytes.end(), b, b + n); }
};

class FtdiWriteReadTest : public ::testing::Test, public SimPortFixture {
 protected:
  void SetUp() override {
    unit = &AddBoardUnit();
    unit->AttachPeer(&sink);
    ASSERT_TRUE(port.Open());
    diag.Clear();
  }
  void TearDown() override { unit->AttachPeer(nullptr); }
  std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), 0);
    return v;
  }
  SimFtUnit* unit = nullptr;
  Sink sink;
};

TEST_F(FtdiWriteReadTest, WriteOfNothingQueriesStatusOnce) {
  EXPECT_TRUE(port.Write(nullptr, 0));
  EXPECT_EQ(bus.Calls(FtCall::GetStatus), 1);
  EXPECT_EQ(bus.Calls(FtCall::Write), 0);
}

TEST_F(FtdiWriteReadTest, PartialWritesContinueWithTheRest) {
  unit->WriteChunk = 1000;
  const auto bytes = Bytes(3000);
  EXPECT_TRUE(port.Write(bytes.data(), 3000));
  EXPECT_EQ(bus.Calls(FtCall::Write), 3);
  EXPECT_EQ(sink.bytes, bytes);
}

TEST_F(FtdiWriteReadTest, FailedWriteIsRetriedWithTheSameBytesAfterRecovery) {
  bus.FailNext(FtCall::Write, FT_IO_ERROR);
  const auto bytes = Bytes(12);
  EXPECT_TRUE(port.Write(bytes.data(), 12));
  EXPECT_EQ(sink.bytes, bytes);
  EXPECT_EQ(Log().front(), "Write failed 4!");
  EXPECT_TRUE(HasLine("USB: Kelpa Recovery: Reset Device 0/0"));
}

// The driver keeps refusing while every recovery succeeds: the write gives
// up instead of holding the station.
TEST_F(FtdiWriteReadTest, WriteGivesUpAfterThreeRecoveries) {
  bus.FailNext(FtCall::Write, FT_IO_ERROR, 1000);
  const auto bytes = Bytes(6);
  EXPECT_FALSE(port.Write(bytes.data(), 6));
  EXPECT_EQ(bus.Calls(FtCall::Write), 1 + FTDIAccess::kMaxRecoveriesPerCall);
  EXPECT_EQ(CountLine("USB: Kelpa Recovery fixed"), FTDIAccess::kMaxRecoveriesPerCall);
  EXPECT_EQ(Log().back(), "USB WR: Kelpa still failing after 3 recoveries");
}

TEST_F(FtdiWriteReadTest, StatusFailureRecoveryCountsTowardsTheBound) {
  bus.FailNext(FtCall::GetStatus, FT_IO_ERROR);
  bus.FailNext(FtCall::Write, FT_IO_ERROR, 1000);
  const auto bytes = Bytes(6);
  EXPECT_FALSE(port.Write(bytes.data(), 6));
  EXPECT_EQ(bus.Calls(FtCall::Write), FTDIAccess::kMaxRecoveriesPerCall);
}

TEST_F(FtdiWriteReadTest, UnitThatTakesNothingEndsTheWrite) {
  unit->TakesNothing = true;
  const auto bytes = Bytes(6);
  EXPECT_FALSE(port.Write(bytes.data(), 6));
  EXPECT_EQ(bus.Calls(FtCall::Write), FTDIAccess::kMaxStalledWrites);
  EXPECT_EQ(Log().back(), "USB WR: Kelpa takes no data, 6 bytes not written");
}

TEST_F(FtdiWriteReadTest, WriteFailsWhenRecoveryFails) {
  bus.Unplug(*unit);
  const auto bytes = Bytes(6);
  EXPECT_FALSE(port.Write(bytes.data(), 6));
  EXPECT_EQ(Log().back(), "USB: Recovery Kelpa *** Failed! ***");
}

TEST_F(FtdiWriteReadTest, ReadTakesAtMostCapacityAndLeavesTheRest) {
  const auto bytes = Bytes(5000);
  unit->SendToHost(bytes.data(), bytes.size());
  std::vector<uint8_t> buffer(4080);
  EXPECT_EQ(port.Read(buffer.data(), 4080), 4080);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bytes.begin()));
  EXPECT_EQ(port.Read(buffer.data(), 4080), 920);
  EXPECT_EQ(buffer[0], bytes[4080]);
  EXPECT_EQ(port.Read(buffer.data(), 4080), 0);
}

TEST_F(FtdiWriteReadTest, ReadErrorsGoToStandardOutputNotTheLog) {
  const auto bytes = Bytes(10);
  unit->SendToHost(bytes.data(), bytes.size());
  bus.FailNext(FtCall::GetQueueStatus, FT_IO_ERROR);
  bus.FailNext(FtCall::Read, FT_IO_ERROR);
  port.LastStatus = FT_OK;
  std::vector<uint8_t> buffer(100);
  CaptureStdout();
  const int n = port.Read(buffer.data(), 100);
  const std::string out = GetCapturedStdout();
  EXPECT_EQ(n, 10);
  EXPECT_EQ(out,
            "USB RD: Get Queue Status on Kelpa failed 4!"
            "USB: Read returned error status 4!\n");
  EXPECT_FALSE(HasLine("Write failed 4!"));
  EXPECT_EQ(CountLine("USB: Kelpa Recovery fixed"), 2);  // the ladder logs as usual
}

TEST_F(FtdiWriteReadTest, ReadReturnsMinusOneWhenRecoveryFails) {
  bus.Unplug(*unit);
  std::vector<uint8_t> buffer(100);
  CaptureStdout();
  EXPECT_EQ(port.Read(buffer.data(), 100), -1);
  EXPECT_EQ(GetCapturedStdout(),
            "USB RD: Get Queue Status on Kelpa failed 4!USB: Kelpa Recovery Failed\n");
}

TEST_F(FtdiWriteReadTest, ReadRecoveryFailureAfterAReadError) {
  unit->SendToHost(Bytes(4).data(), 4);
  bus.OnCall = [&](FtCall call) {
    if (call == FtCall::Read) bus.Unplug(*unit);
  };
  std::vector<uint8_t> buffer(100);
  CaptureStdout();
  EXPECT_EQ(port.Read(buffer.data(), 100), -1);
  EXPECT_EQ(GetCapturedStdout(),
            "USB: Read returned error status 4!\nUSB: Read Recovery Failed\n");
}

TEST_F(FtdiWriteReadTest, ReadGivesUpAfterThreeRecoveries) {
  unit->SendToHost(Bytes(4).data(), 4);
  bus.FailNext(FtCall::Read, FT_IO_ERROR, 1000);
  std::vector<uint8_t> buffer(100);
  CaptureStdout();
  EXPECT_EQ(port.Read(buffer.data(), 100), -1);
  const std::string out = GetCapturedStdout();
  EXPECT_EQ(bus.Calls(FtCall::Read), 1 + FTDIAccess::kMaxRecoveriesPerCall);
  EXPECT_NE(out.find("USB: Kelpa still failing after 3 recoveries\n"), std::string::npos);
}

}  // namespace
