/*
 * Feeds single reply frames, a 16-bit code and a 32-bit value, to OnBoardReply and checks what it
 * stores in BoardReports and writes to DiagLog. In a code, the bits under 0xE003 give the kind and
 * the bits between them an index: 0xE1AC is kind 0xE000 with index 0x1AC / 4 = 107. The table test
 * gives each frame a new state and log, so its rows are independent. The echo test carries one
 * state through four frames, so their order matters: each frame moves the expected counter on.
 */
#include "link/board_reply.h"

#include <gtest/gtest.h>

#include "diag/diag_log.h"

namespace {

// Every row of the reply table: what one frame stores and logs.
TEST(BoardReplyTest, EveryRowOfTheReplyTable) {
  using Field = int32_t BoardReports::*;
  // One frame and its whole expected effect. The pointer to member lets a row name the field it
  // stores to, so one loop can check that field and the others alike.
  struct Row {
    uint16_t code;
    uint32_t value;
    Field field;      // null: nothing stored
    const char* log;  // the first line logged; null: nothing
  };
  // Values are logged as signed decimals, so 0xFFFFFFFF reads -1, except the checksum, which is in
  // hex. Unknown codes are logged by kind without the index: 0x6185 & 0xE003 gives 6001. For kind
  // 0xE003 the value is the extended code and the index must be 0; 0xFFFF has index 0x7FF and is
  // reported for that.
  const Row rows[] = {
      {0xE190, 1, &BoardReports::ApplicationId, "Application 1"},
      {0xE194, 0x0301000C, &BoardReports::CodeVersion, "Code Version 50397196"},
      {0xE198, 0x12, &BoardReports::CardSelfTest, "Card Self Test 18"},
      {0xE19C, 1234, &BoardReports::CardSerialNumber, "Serial Number 1234"},
      {0xE19C, 0xFFFFFFFF, &BoardReports::CardSerialNumber, "Serial Number -1"},
      {0xE1A0, 2, &BoardReports::AcceptorCount, "Acceptor Count 2"},
      {0xE1A4, 1, &BoardReports::DispenserCount, "Dispenser Count 1"},
      {0xE1A8, 0, &BoardReports::MeterStatus, "Meter Status 0"},
      {0xE1B4, 0xFFFFFFFE, &BoardReports::Checksum, "Checksum fffffffe"},
      {0xE1B8, 3, &BoardReports::Switches, "Switches 3"},
      {0xE1AC, 5, nullptr, "Invalid Enquiry Reply 6b"},  // 107
      {0xE1B0, 5, nullptr, "Invalid Enquiry Reply 6c"},  // 108
      {0xE18C, 5, nullptr, "Invalid Enquiry Reply 63"},  // 99
      {0xE1BC, 5, nullptr, "Invalid Enquiry Reply 6f"},  // 111
      {0xE009, 77, nullptr, nullptr},                    // kind 0xE001, index 2
      {0xE005, 77, nullptr, nullptr},                    // kind 0xE001, index 1
      {0xE003, 0, nullptr, nullptr},
      {0xE003, 2, nullptr, nullptr},
      {0xE003, 3, nullptr, nullptr},
      {0xE003, 11, nullptr, nullptr},
      {0xE003, 1, nullptr, "Unknown extended code 1 received"},
      {0xE003, 200, nullptr, "Unknown extended code c8 received"},
      {0xE007, 0, nullptr, "Extended Code flag with non zero Index 1"},
      {0x0000, 9, nullptr, nullptr},
      {0x0001, 9, nullptr, nullptr},
      {0x0002, 9, nullptr, nullptr},
      {0x4000, 9, nullptr, nullptr},
      {0x4001, 9, nullptr, nullptr},
      {0x4FFD, 9, nullptr, nullptr},  // kind 0x4001 with an index
      {0x2000, 9, nullptr, "Unknown code 2000 received"},
      {0x6185, 9, nullptr, "Unknown code 6001 received"},
      {0xE002, 9, nullptr, "Unknown code e002 received"},
      {0xFFFF, 0xFFFFFFFF, nullptr, "Extended Code flag with non zero Index 7ff"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.code << " " << r.value);
    BoardReports before;
    // The meter status row stores 0; starting from 1 shows that the store really happened.
    before.MeterStatus = 1;
    BoardReports s = before;
    DiagLog diag;
    OnBoardReply(s, diag, r.code, r.value);
    // Set for unknown and silently ignored codes too: a frame of whatever kind counts as a reply.
    EXPECT_EQ(s.ReplySeen, 1);
    if (r.log) {
      ASSERT_EQ(diag.Lines().size(), 2u);  // the text and the empty line its "\r\n" makes
      EXPECT_EQ(diag.Lines()[0], r.log);
      EXPECT_EQ(diag.Lines()[1], "");
    } else {
      EXPECT_TRUE(diag.Lines().empty());
    }
    // The named field holds the value; every other field is unchanged.
    for (Field f :
         {&BoardReports::ApplicationId, &BoardReports::CodeVersion, &BoardReports::CardSelfTest,
          &BoardReports::CardSerialNumber, &BoardReports::AcceptorCount,
          &BoardReports::DispenserCount, &BoardReports::MeterStatus, &BoardReports::Checksum,
          &BoardReports::Switches, &BoardReports::LinkCheckSent, &BoardReports::LinkCheckExpected,
          &BoardReports::LinkCheckErrors}) {
      // A null field equals none of those listed, so such a row requires them all unchanged. The
      // cast turns 0xFFFFFFFF into the -1 that the field holds.
      EXPECT_EQ(s.*f, f == r.field ? static_cast<int32_t>(r.value) : before.*f);
    }
  }
}

TEST(BoardReplyTest, EchoCheckCountsAndLogsMismatches) {
  BoardReports s;
  DiagLog diag;
  // The board sends the counter complemented: ~0xFFFFFFFF is 0.
  OnBoardReply(s, diag, 0xE00D, 0xFFFFFFFF);  // counter 0, as expected
  EXPECT_TRUE(diag.Lines().empty());
  EXPECT_EQ(s.LinkCheckExpected, 1);
  EXPECT_EQ(s.LinkCheckErrors, 0);

  // A mismatch logs expected/received/code in hex. The expected counter still moves on by one,
  // from 1 to 2, and does not resynchronise to the value received.
  OnBoardReply(s, diag, 0xE00D, 0xFFFFFFFF);  // counter 0 again, 1 expected
  ASSERT_FALSE(diag.Lines().empty());
  EXPECT_EQ(diag.Lines()[0], "Check error 1/0/e00d");
  EXPECT_EQ(s.LinkCheckErrors, 1);
  EXPECT_EQ(s.LinkCheckExpected, 2);

  // ~2u decodes to the expected 2, so nothing is logged and the counter moves to 3.
  OnBoardReply(s, diag, 0xE011, ~2u);  // the last check of a batch, right
  EXPECT_EQ(s.LinkCheckErrors, 1);
  OnBoardReply(s, diag, 0xE011, 3);  // not complemented
  EXPECT_EQ(diag.Lines()[2], "Check error 3/fffffffc/e011");
  EXPECT_EQ(s.LinkCheckErrors, 2);
  EXPECT_EQ(s.LinkCheckExpected, 4);
}

}  // namespace
