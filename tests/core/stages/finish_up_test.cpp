#include <gtest/gtest.h>

#include <cstring>

#include "platform/shared_memory.h"
#include "station/report_failure.h"
#include "support/link_station_fixture.h"

namespace {
constexpr int kFinishRow = 11;
const Frame kSelfTestPassed{link_code::Enquiry, 107};

class FinishUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Station& st = f.MakeLinked();
    st.SharedSegmentMap = f.sharedMemory.CreateOrOpen(kSegmentName, kSegmentSize);
    st.SetSegmentState(3);
    // The port must still be open when the last request goes out.
    f.port->OnWrite = [this](const std::vector<Frame>&) { portOpenAtWrite = s().UsbPort->IsOpen; };
  }
  Station& s() { return *f.station; }
  uint32_t SegmentState() {
    uint32_t v;
    std::memcpy(&v, s().SharedSegmentMap->View() + kSegmentStateOffset, 4);
    return v;
  }
  void Finish(int32_t selfTest, int32_t application, int32_t version) {
    s().Run.Board.CardSelfTest = selfTest;
    s().Run.Board.ApplicationId = application;
    s().Run.Board.CodeVersion = version;
    f.PlaceOnNewBoardRow(kFinishRow);
    f.Step();
  }
  void ExpectLinkShut() {
    EXPECT_EQ(s().LinkActive, 0);
    EXPECT_FALSE(s().Diag.DiagLogEnabled);
    EXPECT_EQ(s().UsbPort->IsOpen, 0);
    EXPECT_EQ(SegmentState(), 0u);
  }
  LinkStationFixture f;
  uint8_t portOpenAtWrite = 0;
};

TEST_F(FinishUpTest, PassedBoardGetsItsVersionAsTheLastRowTitle) {
  Finish(1, 1, 0x01020304);
  EXPECT_FALSE(f.Failed());
  EXPECT_EQ(f.port->Writes, (std::vector<std::vector<Frame>>{{kSelfTestPassed}}));
  EXPECT_EQ(portOpenAtWrite, 1);
  ExpectLinkShut();
  EXPECT_EQ(s().Run.FinalStageText, "Kelpa board finished. S/W version 1.2.3.4.");
  EXPECT_EQ(f.view.PassedShown, 1);
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[12]);
  EXPECT_EQ(f.view.Comment, "Kelpa board finished. S/W version 1.2.3.4.");
}

TEST_F(FinishUpTest, VersionBytesPrintUnsigned) {
  Finish(1, 1, static_cast<int32_t>(0xFF0A00FF));
  EXPECT_EQ(s().Run.FinalStageText, "Kelpa board finished. S/W version 255.10.0.255.");
}

TEST_F(FinishUpTest, FailedSelfTestSendsNothingAndFailsWithTheBreakdownOnly) {
  Finish(0x80, 1, 0x01020304);
  EXPECT_TRUE(f.port->Writes.empty());
  ExpectLinkShut();
  ASSERT_TRUE(f.Failed());
  // The expected report is built with an empty reason, so the text has to open with the breakdown
  // and no sentence before it.
  const std::string report = FailureReportText("", 0x80);
  EXPECT_EQ(f.FailureText().rfind(report, 0), 0u) << f.FailureText();
  EXPECT_NE(report.find("  - e2prom fail"), std::string::npos);
  EXPECT_EQ(f.view.PassedShown, 0);
}

TEST_F(FinishUpTest, SelfTestFailureBitsAreListed) {
  // 0x12 has two bits set, 0x10 and 0x02, and each yields a line of its own.
  Finish(0x12, 1, 0x01020304);
  ASSERT_TRUE(f.Failed());
  EXPECT_NE(f.FailureText().find("  - Memory fail\r\n  - ccTalk interface fail\r\n"),
            std::string::npos)
      << f.FailureText();
}

TEST_F(FinishUpTest, UnknownApplicationFailsAfterTheRequest) {
  // The self-test passed, so the request still goes out; the application number is judged only
  // afterwards.
  Finish(1, 7, 0x01020304);
  EXPECT_EQ(f.port->Writes, (std::vector<std::vector<Frame>>{{kSelfTestPassed}}));
  ASSERT_TRUE(f.Failed());
  EXPECT_EQ(f.FailureText().rfind(Reason("  Unknown software loaded\r\n"), 0), 0u);
  EXPECT_EQ(f.view.PassedShown, 0);
}

TEST_F(FinishUpTest, UnidentifiedApplicationPassesUnderATitleOfItsOwn) {
  Finish(1, 1, 0x01020304);  // an earlier board leaves its result line
  ASSERT_EQ(s().Run.FinalStageText, "Kelpa board finished. S/W version 1.2.3.4.");
  s().LinkActive = 1;
  s().UsbPort->IsOpen = 1;
  Finish(1, 0, 0x05060708);
  EXPECT_FALSE(f.Failed());
  EXPECT_EQ(f.view.PassedShown, 2);
  EXPECT_EQ(s().Run.FinalStageText, "Kelpa board finished. Application not identified");
  EXPECT_EQ(f.view.Comment, s().Run.FinalStageText);
}

}  // namespace
