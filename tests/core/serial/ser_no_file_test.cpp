#include "serial/ser_no_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "diag/diag_log.h"
#include "platform/sim/sim_clock.h"
#include "support/descriptors.h"
#include "support/fake_view.h"
#include "support/scripted_exclusive_files.h"
#include "support/temp_dir.h"

namespace {

std::string Record(int n, const std::string& text = "DK-100") {
  char number[16];
  std::snprintf(number, sizeof number, "%06d", n);
  return std::string(number) + ",01/02/24," + text + "\r\n";
}
// Records first..last, each 24 bytes long.
std::string Records(int first, int last) {
  std::string out = "Serial,Date,Part\r\n";
  for (int n = first; n <= last; ++n) out += Record(n);
  return out;
}

class SerNoFileTest : public ::testing::Test {
 protected:
  SerNoFileTest() { diag.DiagLogEnabled = true; }
  SerNoFile& Open(const std::string& bytes) {
    path = dir.Write("Serial.csv", bytes);
    file = std::make_unique<SerNoFile>(files, clock, view, diag, path);
    return *file;
  }
  bool LogMentions(const std::string& part) const {
    return diag.Text().find(part) != std::string::npos;
  }
  TempDir dir;
  SimClock clock;
  FakeView view;
  DiagLog diag;
  ScriptedExclusiveFiles files;
  std::string path;
  std::unique_ptr<SerNoFile> file;
};

struct LastNumberCase {
  const char* name;
  std::string bytes;
  int32_t last;
};

class LastNumberTest : public SerNoFileTest,
                       public ::testing::WithParamInterface<LastNumberCase> {};

TEST_P(LastNumberTest, ReadsTheLastQualifyingRecordAndHoldsTheFile) {
  SerNoFile& f = Open(GetParam().bytes);
  EXPECT_EQ(f.ReadLastSerNo(), GetParam().last);
  EXPECT_EQ(f.LastNumber, GetParam().last);
  EXPECT_GE(f.FileHandle, 0);
  EXPECT_FALSE(files.AllReleased());
  file.reset();
  EXPECT_TRUE(files.AllReleased());
  EXPECT_EQ(TempDir::Read(path), GetParam().bytes) << "reading never changes the file";
}

const std::string kPrefix = Records(1, 40);  // well beyond the 256-byte window
std::string LineOf256(int n) {
  std::string line = Record(n, "");
  line.insert(line.size() - 2, 256 - line.size(), 'x');
  return line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastNumberTest,
    ::testing::Values(
        LastNumberCase{"LongFile", Records(1, 123), 123},
        LastNumberCase{"OnlyTheFirstLineOfAShortFile", Record(50), 0},
        LastNumberCase{"HeadingThenOneRecord", "Serial,Date,Part\r\n" + Record(50), 50},
        LastNumberCase{"MarkerLine", kPrefix + Record(1000, "New Sequence starts after here"),
                       1000},
        LastNumberCase{"LowerNumberLastDecides", kPrefix + Record(7), 7},
        LastNumberCase{"LastLineWithoutLineEnd", kPrefix + "000051,01/02/24,DK-100", 51},
        LastNumberCase{"SingleFieldLinePassedOver", kPrefix + Record(51) + "checked by JB\r\n", 51},
        LastNumberCase{"LastLineLongerThanTheWindow", kPrefix + Record(60, std::string(300, 'x')),
                       0},
        LastNumberCase{"WindowStartingAtALineStart", Record(49) + LineOf256(50), 0},
        LastNumberCase{"SevenDigits", kPrefix + Record(1000000), 1000000},
        LastNumberCase{"NegativeTypedByHand", kPrefix + "-5,01/02/24,typed\r\n", -5},
        LastNumberCase{"BlankLinesAndSpaces", "Serial\r\n\r\n  000077 , 01/02/24 , X \r\n\r\n", 77},
        LastNumberCase{"BareLineFeeds", "Serial,Date,Part\n000012,01/02/24,X\n", 12},
        LastNumberCase{"EarlierDamagedRecordDoesNotCount",
                       kPrefix + "oops,01/02/24,X\r\n" + Record(41), 41},
        LastNumberCase{"EmptyFile", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineOf256Test, IsExactlyTheWindow) { EXPECT_EQ(LineOf256(50).size(), 256u); }

struct DamagedCase {
  const char* name;
  std::string lastLine;
};

class DamagedLastRecordTest : public SerNoFileTest,
                              public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedLastRecordTest, IsNoNumberAndReleasesTheFile) {
  SerNoFile& f = Open(kPrefix + GetParam().lastLine);
  EXPECT_EQ(f.ReadLastSerNo(), -1);
  EXPECT_EQ(f.Reader, nullptr);
  EXPECT_EQ(f.FileHandle, -1);
  EXPECT_TRUE(files.AllReleased());
  EXPECT_TRUE(LogMentions("not a number"));
  EXPECT_FALSE(f.AppendSerNo(99, "DK-100"));
  EXPECT_EQ(TempDir::Read(path), kPrefix + GetParam().lastLine);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedLastRecordTest,
                         ::testing::Values(DamagedCase{"Text", "abc,01/02/24,X\r\n"},
                                           DamagedCase{"EmptyFirstField", ",01/02/24,X\r\n"},
                                           DamagedCase{"TrailingLetters", "000124x,01/02/24,X\r\n"},
                                           DamagedCase{"BeyondThe32BitRange",
                                                       "99999999999,01/02/24,X\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AppendCase {
  const char* name;
  std::string bytes;
  int32_t number;
  std::string added;
};

class AppendTest : public SerNoFileTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendTest, AddsOneCrLfRecordWithTodaysDateAndReleases) {
  SerNoFile& f = Open(GetParam().bytes);
  ASSERT_GE(f.ReadLastSerNo(), 0);
  EXPECT_TRUE(f.AppendSerNo(GetParam().number, "DK-100"));
  EXPECT_EQ(f.Reader, nullptr);
  EXPECT_TRUE(files.AllReleased());
  EXPECT_EQ(TempDir::Read(path), GetParam().bytes + GetParam().added);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendTest,
    ::testing::Values(AppendCase{"AfterRecords", Records(1, 123), 124,
                                 "000124,14/12/26,DK-100\r\n"},
                      AppendCase{"LastLineWithoutLineEnd", "Serial\r\n000051,01/02/24,X", 52,
                                 "\r\n000052,14/12/26,DK-100\r\n"},
                      AppendCase{"EmptyFile", "", 1, "000001,14/12/26,DK-100\r\n"},
                      AppendCase{"SevenDigits", kPrefix + Record(1000000), 1000001,
                                 "1000001,14/12/26,DK-100\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerNoFileTest, DateUsesTheSystemSeparatorAndTwoDigitFields) {
  clock.Date = {5, 3, 2031};
  clock.Separator = '-';
  SerNoFile& f = Open(Records(1, 2));
  ASSERT_EQ(f.ReadLastSerNo(), 2);
  ASSERT_TRUE(f.AppendSerNo(3, "New Sequence starts after here"));
  EXPECT_EQ(TempDir::Read(path),
            Records(1, 2) + "000003,05-03-31,New Sequence starts after here\r\n");
}

TEST_F(SerNoFileTest, AbandonedTransactionLeavesTheFileAsItWas) {
  SerNoFile& f = Open(Records(1, 9));
  ASSERT_EQ(f.ReadLastSerNo(), 9);
  file.reset();
  EXPECT_TRUE(files.AllReleased());
  EXPECT_EQ(TempDir::Read(path), Records(1, 9));
}

TEST_F(SerNoFileTest, AppendWithoutATransactionWritesNothing) {
  SerNoFile& f = Open(Records(1, 9));
  EXPECT_FALSE(f.AppendSerNo(10, "DK-100"));
  EXPECT_EQ(files.Attempts, 0);
  EXPECT_EQ(TempDir::Read(path), Records(1, 9));
}

// A file that reads well but refuses to grow, as a full disk would.
TEST_F(SerNoFileTest, RefusedWriteIsReportedAndTheFileReleased) {
  const std::string bytes = Records(1, 123);
  files.Provide = [&](const std::string& path) {
    int fd = FileThatRefusesToGrow(path, bytes);
    EXPECT_GE(fd, 0);
    return fd;
  };
  SerNoFile& f = Open("");
  ASSERT_EQ(f.ReadLastSerNo(), 123);
  EXPECT_FALSE(f.AppendSerNo(124, "DK-100"));
  EXPECT_EQ(f.Reader, nullptr);
  EXPECT_TRUE(files.AllReleased());
  EXPECT_TRUE(LogMentions("of the record of 000124 failed")) << diag.Text();
}

#ifndef _WIN32
// A descriptor that takes the bytes but cannot make them durable (a
// socket; Windows has no such descriptor for the C runtime).
TEST_F(SerNoFileTest, RecordThatCannotBeMadeDurableIsReported) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  const std::string bytes = Records(1, 5);
  ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::shutdown(ends[1], SHUT_WR);
  files.Provide = [&](const std::string&) { return ends[0]; };
  SerNoFile& f = Open("");
  ASSERT_EQ(f.ReadLastSerNo(), 5);
  EXPECT_FALSE(f.AppendSerNo(6, "DK-100"));
  EXPECT_TRUE(LogMentions("sync of the record of 000006 failed")) << diag.Text();
  EXPECT_TRUE(files.AllReleased());
  char sent[64] = {};
  EXPECT_GT(::read(ends[1], sent, sizeof sent - 1), 0);
  EXPECT_STREQ(sent, "000006,14/12/26,DK-100\r\n");
  ::close(ends[1]);
}
#endif

TEST_F(SerNoFileTest, LockedFileIsTried21TimesThenTheOperatorIsAsked) {
  struct Seen {
    int attempt;
    int64_t nowMs;
    size_t questions;
  };
  std::vector<Seen> seen;
  files.OnAttempt = [&](int n) { seen.push_back({n, clock.NowMs, view.Boxes.size()}); };
  files.FailNext = 21;
  view.Answers = {MessageAnswer::Yes};
  SerNoFile& f = Open(Records(1, 3));
  EXPECT_EQ(f.ReadLastSerNo(), 3);
  ASSERT_EQ(seen.size(), 22u);
  EXPECT_EQ(seen[20].nowMs, 2000);
  EXPECT_EQ(seen[20].questions, 0u);
  EXPECT_EQ(seen[21].nowMs, 2100);
  EXPECT_EQ(seen[21].questions, 1u);
  EXPECT_EQ(clock.Sleeps, 21);
  ASSERT_EQ(view.Boxes.size(), 1u);
  EXPECT_EQ(view.Boxes[0].text, "Serial File Locked, Retry?");
  EXPECT_EQ(view.Boxes[0].caption, "File Lock");
  EXPECT_EQ(view.Boxes[0].buttons, MessageButtons::YesNo);
  EXPECT_FALSE(view.Boxes[0].serviceNotification);
}

TEST_F(SerNoFileTest, YesStartsAnotherBatchAndNoGivesUpWithNothingOpen) {
  files.Busy = true;
  view.Answers = {MessageAnswer::Yes, MessageAnswer::No};
  SerNoFile& f = Open(Records(1, 3));
  EXPECT_EQ(f.ReadLastSerNo(), -1);
  EXPECT_EQ(files.Attempts, 42);
  EXPECT_EQ(clock.Sleeps, 42);
  EXPECT_EQ(clock.NowMs, 4200);
  EXPECT_EQ(view.Boxes.size(), 2u);
  EXPECT_EQ(f.Reader, nullptr);
  EXPECT_EQ(f.FileHandle, -1);
}

#ifndef _WIN32
// A read-only descriptor gets no read-write stream here. (Windows' C
// runtime makes one, whose writes fail: RefusedWriteIsReportedAndTheFileReleased.)
TEST_F(SerNoFileTest, StreamThatCannotBeMadeReleasesTheDescriptor) {
  const std::string p = dir.Write("Serial.csv", Records(1, 3));
  files.Provide = [&](const std::string& at) { return ::open(at.c_str(), O_RDONLY); };
  SerNoFile f(files, clock, view, diag, p);
  EXPECT_EQ(f.ReadLastSerNo(), -1);
  EXPECT_TRUE(files.AllReleased());
  EXPECT_TRUE(LogMentions("cannot be read")) << diag.Text();
}
#endif

}  // namespace
