// Serial number files in the states they reach on a real line (an empty
// file someone created, hand edits, a full disk), each taken through the
// serial number stage with the real exclusive open: two boards in a row
// get two numbers in sequence, or the first board fails visibly and the
// file is left as it was and free.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/linux/exclusive_files.h"
#include "serial/serial_stage.h"
#include "support/serial_station_fixture.h"

namespace {
constexpr int kSerialRow = 10;

std::string Record(int32_t n) { return SerialRecord(n); }
std::string Taken(int32_t n) { return SerialRecord(n, "DK-100", "14/12/26"); }

class SerialFileStatesTest : public ::testing::Test {
 protected:
  SerialFileStatesTest() { x.opener = &files; }
  Station& Make(const std::string& bytes) { return x.Make(bytes); }
  // One blank board through the serial number stage: the number it was
  // given, or -1 when it failed.
  int32_t NextBoard() {
    Station& s = *f.station;
    s.BoardLink->Poll();  // the previous board's replies are in
    s.Run.Board.CardSelfTest = 1;
    s.Run.Board.CardSerialNumber = kNoSerialInCard;
    s.Run.Units.Of<SerialStageState>().Step = SerialStageStep::NotAssigned;
    f.PlaceOnNewBoardRow(kSerialRow);
    f.Step();
    return f.Failed() ? -1 : s.SerialToAssign;
  }
  std::string Bytes() const { return x.FileBytes(); }
  bool FileIsFree() {
    const int fd = files.OpenExclusive(f.station->SerialFilePath);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }
  bool LogMentions(const std::string& part) const {
    for (const auto& l : f.station->Diag.Lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  LinuxExclusiveFiles files;
  SerialStationFixture x;
  LinkStationFixture& f = x.f;
};

struct NumberedCase {
  const char* name;
  std::string before;
  int32_t first;        // the first board's number; the second gets one more
  std::string between;  // what the station writes ahead of the first record
};

class NumberedStateTest : public SerialFileStatesTest,
                          public ::testing::WithParamInterface<NumberedCase> {};

TEST_P(NumberedStateTest, TwoBoardsGetTwoNumbersInSequence) {
  const NumberedCase& c = GetParam();
  Make(c.before);
  EXPECT_EQ(NextBoard(), c.first);
  EXPECT_EQ(NextBoard(), c.first + 1);
  EXPECT_FALSE(f.Failed()) << f.FailureText();
  EXPECT_EQ(Bytes(), c.before + c.between + Taken(c.first) + Taken(c.first + 1));
  EXPECT_TRUE(FileIsFree());
}

const std::string kHeading = "Serial Number,Date,Part Number\r\n";
const std::string kRecords = "Serial,Date,Part\r\n" + Record(1) + Record(2) + Record(3);

INSTANTIATE_TEST_SUITE_P(
    Rows, NumberedStateTest,
    ::testing::Values(
        NumberedCase{"EmptyFileGetsAHeadingFirst", "", 1, kHeading},
        NumberedCase{"LastRecordEndsInACommaWithoutLineEnd", "H\r\n5,a,", 6, "\r\n"},
        NumberedCase{"LastRecordEndsInACommaAndCrLf", "H\r\n5,ab,\r\n", 6, ""},
        NumberedCase{"LastLineOf254Bytes",
                     kRecords + "000004,01/02/24," + std::string(254 - 18, 'x') + "\r\n", 5, ""},
        NumberedCase{"LastLineOf300Bytes",
                     kRecords + "000004,01/02/24," + std::string(300 - 18, 'x') + "\r\n", 5, ""},
        NumberedCase{"HeadinglessFileWhoseOnlyLineIsARecord", "000123,01/02/24,DK-100\r\n", 124,
                     ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  std::string before;
  std::string why;
};

class RefusedStateTest : public SerialFileStatesTest,
                         public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedStateTest, BoardFailsAndTheFileIsLeftAsItWasAndFree) {
  const RefusedCase& c = GetParam();
  Make(c.before);
  EXPECT_EQ(NextBoard(), -1);
  EXPECT_EQ(f.FailureText().rfind(Reason("Cannot get serial number from file\r\n"), 0), 0u)
      << f.FailureText();
  EXPECT_TRUE(LogMentions(c.why)) << f.station->Diag.Text();
  EXPECT_EQ(Bytes(), c.before);
  EXPECT_TRUE(FileIsFree());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedStateTest,
    ::testing::Values(
        RefusedCase{"StrayQuoteInTheLastRecord", kRecords + "000004,01/02/24,DK\"100\r\n",
                    "a quoted part running over a line end at byte " +
                        std::to_string(kRecords.size() + 18)},
        RefusedCase{"BinaryBytesAtTheEnd", kRecords + std::string("\x00\x07\xff", 3),
                    "a control character at byte " + std::to_string(kRecords.size())},
        RefusedCase{"GarbageRecordAtTheEnd", kRecords + "#~q,,,\r\n", "not a number"}),
    [](const auto& info) { return std::string(info.param.name); });

// A disk with a few bytes left takes part of the record and refuses the
// rest; the process is limited to that file size to get there.
TEST_F(SerialFileStatesTest, FullDiskLeavesNoPartOfTheRecordAndLosesNoNumber) {
  const std::string before = kRecords;
  Make(before);
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(before.size() + 10), static_cast<rlim_t>(RLIM_INFINITY)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const bool failedAsIt =
        NextBoard() == -1 &&
        f.FailureText().rfind(Reason("Cannot write serial number to file\r\n"), 0) == 0 &&
        LogMentions("the file was cut back to " + std::to_string(before.size()) + " bytes");
    ::_exit(failedAsIt ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Bytes(), before);
  EXPECT_TRUE(FileIsFree());
  EXPECT_EQ(NextBoard(), 4) << "the number the full disk refused is given next";
  EXPECT_EQ(Bytes(), before + Taken(4));
}

}  // namespace
