// The port's open, close, write and read paths against the simulated
// board's unit, with either FTDI driver (the loader test program runs
// these cases on the simulator library). The board is the one the station
// programmed and the operator plugged in again.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "support/bench_port_fixture.h"

using namespace d2xx;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// GetParam is already valid in the constructor, because GoogleTest sets the parameter before it
// creates the fixture. The bench can therefore be chosen there, and each test runs once per bench
// kind.
class FtdiPortTest : public ::testing::TestWithParam<BenchKind>, public BenchPortFixture {
 protected:
  FtdiPortTest() : BenchPortFixture(GetParam()) {}
  // Takes the running count from a fresh report, so a test can compare it before and after a call.
  int Calls(FtCall call) { return bench->Report().Calls[static_cast<int>(call)]; }
};

TEST_P(FtdiPortTest, OpensTheBoardsUnitAndLogsItsLinesAligned) {
  ASSERT_TRUE(ProgrammedAndReplugged());
  ASSERT_TRUE(port.Open());
  EXPECT_TRUE(port.IsOpen);
  EXPECT_NE(port.Handle, nullptr);
  EXPECT_EQ(port.DeviceType, FT_DEVICE_232R);
  EXPECT_STREQ(port.ReportedDescription, "Kelpa");
  EXPECT_STREQ(port.ReportedSerial, "A1");
  EXPECT_EQ(Log(),
            (std::vector<std::string>{
                "USB: Unit 0, ID: 0x0403 0xde50", "    Description: Kelpa", "      Serial No: A1",
                "           Type: Revision 4 (USB Powered)", "        Latency: 16"}));
  // Line set-up: 9600 baud, 8 bits, one stop bit, no parity, no flow control.
  const SimBoardReport unit = bench->Report();
  EXPECT_TRUE(unit.OpenByHost);
  EXPECT_EQ(unit.BaudRate, 9600u);
  EXPECT_EQ(unit.DataBits, 8);
  // The driver codes one stop bit as 0, not 1; no parity and no flow control are 0 as well.
  EXPECT_EQ(unit.StopBits, 0);
  EXPECT_EQ(unit.Parity, 0);
  EXPECT_EQ(unit.FlowControl, 0);
  EXPECT_EQ(unit.Latency, 16);
  EXPECT_EQ(unit.ChipResets, 1);
  EXPECT_EQ(unit.Purges, 1);
}

TEST_P(FtdiPortTest, UnprogrammedBoardHasNoMatchingDeviceNode) {
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(Log(), (std::vector<std::string>{"No matching USB Device"}));
  // The device node is looked up first, so without a match the driver is not even asked for its
  // unit count.
  EXPECT_EQ(Calls(FtCall::CreateDeviceInfoList), 0);
}

TEST_P(FtdiPortTest, UnitOpenElsewhereIsSkipped) {
  ASSERT_TRUE(ProgrammedAndReplugged("BUSY"));
  ASSERT_EQ(bench->AddUnit(0x0403, 0xDE50, "Kelpa", "FREE", FT_DEVICE_232R), 1);
  // Applies to unit 0, not to the unit just added, as the log line for device 0 shows.
  bench->Set("Unit.OpenElsewhere", 1);
  ASSERT_TRUE(port.Open());
  EXPECT_EQ(Log()[0], "USB: Device 0 not available");
  EXPECT_EQ(Log()[1], "USB: Unit 1, ID: 0x0403 0xde50");
  EXPECT_STREQ(port.ReportedSerial, "FREE");
  EXPECT_TRUE(bench->Report(1).OpenByHost);
}

TEST_P(FtdiPortTest, DisabledNodeIsEnabledAfterWhichTheUnitOpens) {
  ASSERT_TRUE(ProgrammedAndReplugged());
  bench->Set("Unit.Disabled", 1);
  ASSERT_TRUE(port.Open());
  EXPECT_EQ(bench->Report().NodeEnables, 1);
  EXPECT_EQ(clock.Sleeps, 1);
  // One wait of 500 ms on the simulated clock separates enabling the node from using it; no real
  // time passes.
  EXPECT_EQ(clock.NowMs, 500);
}

TEST_P(FtdiPortTest, NodeThatStaysDisabledFailsOpen) {
  ASSERT_TRUE(ProgrammedAndReplugged());
  bench->Set("Unit.Disabled", 1);
  bench->Set("Unit.EnableRefusals", -1);
  EXPECT_FALSE(port.Open());
  // This is the only line, so Open stops at the node and does not go on to the units.
  EXPECT_EQ(Log(), (std::vector<std::string>{"USB Device Disabled!"}));
  EXPECT_FALSE(port.IsOpen);
}

TEST_P(FtdiPortTest, ListErrorsCarryTheStatus) {
  ASSERT_TRUE(ProgrammedAndReplugged());
  // A Fail without a count hits one call. The first Open therefore stops at the device count,
  // while the second gets past it and stops at the list.
  bench->Fail(FtCall::CreateDeviceInfoList, FT_IO_ERROR);
  EXPECT_FALSE(port.Open());
  bench->Fail(FtCall::GetDeviceInfoList, FT_INSUFFICIENT_RESOURCES);
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(Log(), (std::vector<std::string>{"USB: Error 4 getting device count",
                                             "USB: Error 5 getting device list"}));
  EXPECT_EQ(port.LastStatus, FT_INSUFFICIENT_RESOURCES);
}

TEST_P(FtdiPortTest, OpenFailureIsLoggedWithStatus) {
  ASSERT_TRUE(ProgrammedAndReplugged());
  bench->Set("Unit.OpenRefusal", FT_DEVICE_NOT_OPENED);
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(Log().back(), "       Open failed 3");
  EXPECT_EQ(port.Handle, nullptr);
  // Status 3 is logged and returned without touching the node; the restart belongs to
  // FT_INVALID_HANDLE.
  EXPECT_EQ(bench->Report().NodeRestarts, 0);
}

// The unit must be released on this path: a handle left open would make the next Open find its own
// unit in use. The injected failure is used up by the first Open, so the second one can succeed.
TEST_P(FtdiPortTest, SetPortFailingInsideOpenClosesTheUnitAgain) {
  ASSERT_TRUE(ProgrammedAndReplugged());
  bench->Fail(FtCall::SetBaudRate, FT_INVALID_BAUD_RATE);
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(Log()[Log().size() - 2], "SetPort Baud failed 7");
  EXPECT_EQ(Log().back(), "SetPort failed");
  EXPECT_FALSE(port.IsOpen);
  EXPECT_EQ(port.Handle, nullptr);
  EXPECT_FALSE(bench->Report().OpenByHost);
  // The unit is free again for the next attempt.
  EXPECT_TRUE(port.Open());
}

TEST_P(FtdiPortTest, SetPortReportsTheFailingStep) {
  struct Case {
    FtCall call;
    const char* line;
  };
  const Case cases[] = {{FtCall::ResetDevice, "SetPort Reset failed 4"},
                        {FtCall::SetBaudRate, "SetPort Baud failed 4"},
                        {FtCall::SetDataCharacteristics, "SetPort Bits failed 4"},
                        {FtCall::SetFlowControl, "SetPort Flow failed 4"}};
  ASSERT_TRUE(ProgrammedAndReplugged());
  for (const Case& c : cases) {
    SCOPED_TRACE(FtCallName(c.call));
    // Clearing the log for each case keeps a line of an earlier step from satisfying the check.
    // Each injected failure is spent by its own Open, so the next case gets one step further.
    diag.Clear();
    bench->Fail(c.call, FT_IO_ERROR);
    EXPECT_FALSE(port.Open());
    EXPECT_TRUE(HasLine(c.line));
    EXPECT_EQ(port.LastStatus, FT_IO_ERROR);
  }
  // SetChars and Purge are not checked.
  bench->Fail(FtCall::SetChars, FT_IO_ERROR);
  bench->Fail(FtCall::Purge, FT_IO_ERROR);
  EXPECT_TRUE(port.Open());
}

TEST_P(FtdiPortTest, OpenWhileOpenClosesFirst) {
  ASSERT_TRUE(ProgrammedAndReplugged());
  ASSERT_TRUE(port.Open());
  diag.Clear();
  ASSERT_TRUE(port.Open());
  EXPECT_EQ(Log()[0], "Kelpa Closed");
  // The Close inside the second Open does not reset the count.
  EXPECT_EQ(port.OpenCount, 2);
  EXPECT_TRUE(bench->Report().OpenByHost);
}

TEST_P(FtdiPortTest, CloseOfNeverOpenedPortLogsAndStaysClosed) {
  port.Close();
  EXPECT_EQ(Log(), (std::vector<std::string>{"Kelpa Closed"}));
  EXPECT_FALSE(port.IsOpen);
  EXPECT_EQ(port.Handle, nullptr);
  // Tells this apart from closing an open port, which leaves FT_OK.
  EXPECT_EQ(port.LastStatus, FT_INVALID_HANDLE);
}

TEST_P(FtdiPortTest, CloseReleasesTheUnitAndDeviceTypeSurvivesIt) {
  // Set before the board is plugged in again, so the unit appears with this type. It differs from
  // the 232R seen in the opening test, which shows that the surviving value was read from the
  // unit.
  bench->Set("Unit.ChipType", FT_DEVICE_BM);
  ASSERT_TRUE(ProgrammedAndReplugged());
  ASSERT_TRUE(port.Open());
  port.Close();
  EXPECT_EQ(port.LastStatus, FT_OK);
  EXPECT_FALSE(bench->Report().OpenByHost);
  EXPECT_EQ(port.DeviceType, FT_DEVICE_BM);
}

// The port open on the board's unit, its log empty.
class FtdiPortIoTest : public FtdiPortTest {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests below can rely on an
  // open port. Clearing the log lets them check its first and last line without the lines of Open.
  void SetUp() override {
    ASSERT_TRUE(ProgrammedAndReplugged());
    ASSERT_TRUE(port.Open());
    diag.Clear();
  }
  // n link checks numbered from 0, as the link puts them on the line.
  static std::vector<uint8_t> Checks(int n) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < n; ++i) {
      // Six bytes: the code 0xE00D low byte first, then a 32-bit value low byte first. Check 258
      // becomes 0D E0 02 01 00 00. Only two bytes of i are stored, so numbers are distinct up to
      // 65535.
      const uint8_t frame[6] = {0x0D, 0xE0, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                                0,    0};
      bytes.insert(bytes.end(), frame, frame + 6);
    }
    return bytes;
  }
  // The board received exactly the checks 0 to n-1, once each.
  void ExpectBoardGotChecks(int n) {
    const std::vector<SimBoardFrame> frames = bench->Frames();
    // Fatal, because the loop below indexes frames up to n. Together with the numbers it shows a
    // lost, repeated or reordered check.
    ASSERT_EQ(frames.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(frames[i].Code, 0xE00D);
      EXPECT_EQ(frames[i].Value, static_cast<uint32_t>(i));
    }
  }
  static std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> v(n);
    // The values wrap after 255, so byte 256 is 0 again.
    std::iota(v.begin(), v.end(), 0);
    return v;
  }
};

TEST_P(FtdiPortIoTest, WriteOfNothingQueriesStatusOnce) {
  const int status = Calls(FtCall::GetStatus);
  EXPECT_TRUE(port.Write(nullptr, 0));
  // The status is queried even when there is nothing to send, and the null pointer is not used.
  EXPECT_EQ(Calls(FtCall::GetStatus), status + 1);
  EXPECT_EQ(Calls(FtCall::Write), 0);
}

TEST_P(FtdiPortIoTest, PartialWritesContinueWithTheRest) {
  // 500 checks of 6 bytes make 3000 bytes, hence three calls of 1000. Since 1000 is not a multiple
  // of 6, the calls split checks in the middle, and continuing at a wrong offset would garble
  // them.
  bench->Set("Unit.WriteChunk", 1000);
  const auto bytes = Checks(500);
  EXPECT_TRUE(port.Write(bytes.data(), 3000));
  EXPECT_EQ(Calls(FtCall::Write), 3);
  ExpectBoardGotChecks(500);
}

TEST_P(FtdiPortIoTest, FailedWriteIsRetriedWithTheSameBytesAfterRecovery) {
  // The failed call takes no bytes, so all 12 must be sent again; skipping any would lose a check,
  // and sending more would repeat one.
  bench->Fail(FtCall::Write, FT_IO_ERROR);
  const auto bytes = Checks(2);
  EXPECT_TRUE(port.Write(bytes.data(), 12));
  ExpectBoardGotChecks(2);
  EXPECT_EQ(Log().front(), "Write failed 4!");
  EXPECT_TRUE(HasLine("USB: Kelpa Recovery: Reset Device 0/0"));
}

// The driver keeps refusing while every recovery succeeds: the write gives
// up instead of holding the station.
TEST_P(FtdiPortIoTest, WriteGivesUpAfterThreeRecoveries) {
  bench->Fail(FtCall::Write, FT_IO_ERROR, 1000);
  const auto bytes = Checks(1);
  EXPECT_FALSE(port.Write(bytes.data(), 6));
  // One first attempt plus one after each of the three recoveries gives 4 calls. The 1000 injected
  // failures outlast them all.
  EXPECT_EQ(Calls(FtCall::Write), 1 + FTDIAccess::kMaxRecoveriesPerCall);
  EXPECT_EQ(CountLine("USB: Kelpa Recovery fixed"), FTDIAccess::kMaxRecoveriesPerCall);
  EXPECT_EQ(Log().back(), "USB WR: Kelpa still failing after 3 recoveries");
  EXPECT_EQ(bench->Report().BytesFromHost, 0u);
}

// Recoveries share one budget per Write. The status failure uses the first, so the write calls
// have two left: attempt, recovery, attempt, recovery, attempt, which makes 3 calls instead of 4.
TEST_P(FtdiPortIoTest, StatusFailureRecoveryCountsTowardsTheBound) {
  bench->Fail(FtCall::GetStatus, FT_IO_ERROR);
  bench->Fail(FtCall::Write, FT_IO_ERROR, 1000);
  const auto bytes = Checks(1);
  EXPECT_FALSE(port.Write(bytes.data(), 6));
  EXPECT_EQ(Calls(FtCall::Write), FTDIAccess::kMaxRecoveriesPerCall);
}

TEST_P(FtdiPortIoTest, UnitThatTakesNothingEndsTheWrite) {
  bench->Set("Unit.TakesNothing", 1);
  const auto bytes = Checks(1);
  EXPECT_FALSE(port.Write(bytes.data(), 6));
  // Bytes left over never shrink here, so progress alone could not end the loop; a bound of its
  // own on such calls does.
  EXPECT_EQ(Calls(FtCall::Write), FTDIAccess::kMaxStalledWrites);
  EXPECT_EQ(Log().back(), "USB WR: Kelpa takes no data, 6 bytes not written");
}

TEST_P(FtdiPortIoTest, WriteFailsWhenRecoveryFails) {
  // The second argument tells after how many sleeps of the clock the board returns, as the 2 in
  // the last test does; with -1 it stays away here.
  ASSERT_EQ(bench->Unplug(0, -1), 0);
  const auto bytes = Checks(1);
  EXPECT_FALSE(port.Write(bytes.data(), 6));
  EXPECT_EQ(Log().back(), "USB: Recovery Kelpa *** Failed! ***");
}

TEST_P(FtdiPortIoTest, ReadTakesAtMostCapacityAndLeavesTheRest) {
  const auto bytes = Bytes(5000);
  ASSERT_EQ(bench->SendBytes(bytes.data(), bytes.size()), 0);
  std::vector<uint8_t> buffer(4080);
  EXPECT_EQ(port.Read(buffer.data(), 4080), 4080);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bytes.begin()));
  EXPECT_EQ(port.Read(buffer.data(), 4080), 920);
  // The second read must start at byte 4080, whose value is 240 (4080 = 15 * 256 + 240). Handing
  // out the start of the data again would give 0 and fail.
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 920, bytes.begin() + 4080));
  // An empty queue is no error: it gives 0, while -1 is kept for failure.
  EXPECT_EQ(port.Read(buffer.data(), 4080), 0);
}

TEST_P(FtdiPortIoTest, ReadErrorsGoToStandardOutputNotTheLog) {
  const auto bytes = Bytes(10);
  ASSERT_EQ(bench->SendBytes(bytes.data(), bytes.size()), 0);
  bench->Fail(FtCall::GetQueueStatus, FT_IO_ERROR);
  bench->Fail(FtCall::Read, FT_IO_ERROR);
  port.LastStatus = FT_OK;
  std::vector<uint8_t> buffer(100);
  CaptureStdout();
  const int n = port.Read(buffer.data(), 100);
  const std::string out = GetCapturedStdout();
  // Both errors are recovered inside the one call, and the 10 waiting bytes outlive both
  // recoveries.
  EXPECT_EQ(n, 10);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer.begin()));
  // The first text has no line feed of its own, so the two run together.
  EXPECT_EQ(out,
            "USB RD: Get Queue Status on Kelpa failed 4!"
            "USB: Read returned error status 4!\n");
  EXPECT_FALSE(HasLine("Write failed 4!"));
  EXPECT_EQ(CountLine("USB: Kelpa Recovery fixed"), 2);  // the ladder logs as usual
}

// A given sink takes the texts as they would have been printed, one call
// each; nothing then reaches standard output.
TEST_P(FtdiPortIoTest, ReadErrorsGoToTheGivenSinkInstead) {
  const auto bytes = Bytes(10);
  ASSERT_EQ(bench->SendBytes(bytes.data(), bytes.size()), 0);
  bench->Fail(FtCall::GetQueueStatus, FT_IO_ERROR);
  bench->Fail(FtCall::Read, FT_IO_ERROR);
  std::vector<std::string> said;
  // The sink refers to a local vector, while the port belongs to the fixture and outlives it. The
  // sink is therefore taken out again before the test ends.
  port.SetReadErrorSink([&](const std::string& text) { said.push_back(text); });
  std::vector<uint8_t> buffer(100);
  CaptureStdout();
  EXPECT_EQ(port.Read(buffer.data(), 100), 10);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(said, (std::vector<std::string>{"USB RD: Get Queue Status on Kelpa failed 4!",
                                            "USB: Read returned error status 4!\n"}));
  // An empty sink puts standard output back.
  port.SetReadErrorSink(nullptr);
  ASSERT_EQ(bench->Unplug(0, -1), 0);
  CaptureStdout();
  EXPECT_EQ(port.Read(buffer.data(), 100), -1);
  EXPECT_EQ(GetCapturedStdout(),
            "USB RD: Get Queue Status on Kelpa failed 4!USB: Kelpa Recovery Failed\n");
  // Still the two texts from before, so the replaced sink was not called again.
  EXPECT_EQ(said.size(), 2U);
}

TEST_P(FtdiPortIoTest, ReadReturnsMinusOneWhenRecoveryFails) {
  ASSERT_EQ(bench->Unplug(0, -1), 0);
  std::vector<uint8_t> buffer(100);
  CaptureStdout();
  EXPECT_EQ(port.Read(buffer.data(), 100), -1);
  EXPECT_EQ(GetCapturedStdout(),
            "USB RD: Get Queue Status on Kelpa failed 4!USB: Kelpa Recovery Failed\n");
}

TEST_P(FtdiPortIoTest, ReadGivesUpAfterThreeRecoveries) {
  const auto bytes = Bytes(4);
  ASSERT_EQ(bench->SendBytes(bytes.data(), bytes.size()), 0);
  bench->Fail(FtCall::Read, FT_IO_ERROR, 1000);
  std::vector<uint8_t> buffer(100);
  CaptureStdout();
  // Giving up reports failure although 4 bytes are waiting, so a caller cannot mistake it for an
  // empty queue.
  EXPECT_EQ(port.Read(buffer.data(), 100), -1);
  const std::string out = GetCapturedStdout();
  EXPECT_EQ(Calls(FtCall::Read), 1 + FTDIAccess::kMaxRecoveriesPerCall);
  EXPECT_NE(out.find("USB: Kelpa still failing after 3 recoveries\n"), std::string::npos);
}

// A drop-out that ends by itself while the ladder waits: the board comes
// back after two sleeps of the station's clock and the write goes through.
TEST_P(FtdiPortIoTest, BoardBackDuringTheLadderTakesTheWrite) {
  ASSERT_EQ(bench->Unplug(0, 2), 0);
  const auto bytes = Checks(3);
  EXPECT_TRUE(port.Write(bytes.data(), 18));
  // The write does not wait longer than the drop-out lasts.
  EXPECT_EQ(clock.Sleeps, 2);
  ExpectBoardGotChecks(3);
  EXPECT_TRUE(HasLine("USB: Kelpa Recovery: Opened 0/0"));
}

INSTANTIATE_BENCH_SUITE(FtdiPortTest);
// The derived fixture is a suite of its own; instantiating FtdiPortTest alone would leave its
// tests without parameters, and they would not run.
INSTANTIATE_BENCH_SUITE(FtdiPortIoTest);

}  // namespace
