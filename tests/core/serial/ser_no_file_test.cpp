/*
 * Runs SerNoFile's transaction on the serial number file: ReadLastSerNo opens and holds the file
 * and gives the number of its last line of two fields or more, AppendSerNo adds one record and
 * releases the file, and destroying the object releases it unwritten. A read that gives -1 holds
 * nothing, and an append without a successful read before it is refused. Scripted files, a
 * simulated clock and a fake view play the locks, the waiting and the operator's answers. Randomly
 * made files then check that a number appended is the number read next.
 */
#include "serial/ser_no_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <limits>
#include <random>
#include <utility>

#include "diag/diag_log.h"
#include "platform/sim/sim_clock.h"
#include "support/descriptors.h"
#include "support/fake_view.h"
#include "support/scripted_exclusive_files.h"
#include "support/temp_dir.h"

namespace {

// The number is padded to six digits but never cut: 1000000 takes seven, which makes its record 25
// bytes long where the others have 24.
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
  // LogMentions searches the text of this log, so it has to be switched on before a test runs.
  SerNoFileTest() { diag.DiagLogEnabled = true; }
  // Builds a new SerNoFile on each call; nothing is opened until ReadLastSerNo. Tests that set
  // files.Provide get their records from the descriptor it returns, whatever bytes are passed
  // here.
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
  // Declared last and so destroyed first, while the fakes it was given and the directory that
  // holds its file still exist.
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
  // The read keeps the file for an append that may follow, so the release can be checked only once
  // the object is gone.
  EXPECT_FALSE(files.AllReleased());
  file.reset();
  EXPECT_TRUE(files.AllReleased());
  EXPECT_EQ(TempDir::Read(path), GetParam().bytes) << "reading never changes the file";
}

// A heading of 18 bytes and 40 records of 24 make 978 bytes. Its last number, 40, is expected by
// none of the cases that build on it, so a reader that passed over the lines added after it would
// be noticed.
const std::string kPrefix = Records(1, 40);  // well beyond the 256-byte window
std::string LineOf256(int n) {
  std::string line = Record(n, "");
  // Record(50, "") is 18 bytes long, so 238 letters go in ahead of its CR LF and the line comes to
  // 256.
  line.insert(line.size() - 2, 256 - line.size(), 'x');
  return line;
}

// The last line of two fields or more decides, not the highest number: 7 after 40 gives 7. Lines
// of a single field are passed over, and a first line that is no number counts as the heading and
// gives 0. Zero padding, blanks around a field and the kind of line end make no difference to the
// number.
INSTANTIATE_TEST_SUITE_P(
    Cases, LastNumberTest,
    ::testing::Values(
        LastNumberCase{"LongFile", Records(1, 123), 123},
        LastNumberCase{"HeadinglessShortFileWhoseOnlyLineIsARecord", Record(50), 50},
        LastNumberCase{"HeadingAlone", "Serial Number,Date,Part Number\r\n", 0},
        LastNumberCase{"HeadingAndSingleFieldLines", "Serial,Date\r\nchecked\r\n\r\nok\r\n", 0},
        LastNumberCase{"HeadingThenOneRecord", "Serial,Date,Part\r\n" + Record(50), 50},
        LastNumberCase{"MarkerLine", kPrefix + Record(1000, "New Sequence starts after here"),
                       1000},
        LastNumberCase{"LowerNumberLastDecides", kPrefix + Record(7), 7},
        LastNumberCase{"LastLineWithoutLineEnd", kPrefix + "000051,01/02/24,DK-100", 51},
        LastNumberCase{"SingleFieldLinePassedOver", kPrefix + Record(51) + "checked by JB\r\n", 51},
        LastNumberCase{"LastLineLongerThanTheWindow", kPrefix + Record(60, std::string(300, 'x')),
                       60},
        LastNumberCase{"LastLineLongerThanFourWindows",
                       kPrefix + Record(61, std::string(1100, 'x')), 61},
        LastNumberCase{"SingleFieldLinesFillingTheWindow",
                       kPrefix + Record(62) + std::string(30, 'y') + "\r\n" +
                           [] {
                             // Thirty notes of 15 bytes and the line of 32 before them put 482
                             // bytes after record 62. The last 256 bytes therefore hold no line of
                             // two fields, and the search has to go further back.
                             std::string notes;
                             for (int i = 0; i < 30; ++i) notes += "checked by JB\r\n";
                             return notes;
                           }(),
                       62},
        LastNumberCase{"WindowStartingAtALineStart", Record(49) + LineOf256(50), 50},
        LastNumberCase{"RecordAfterALineEndingInAComma",
                       "H\r\n000005,ab,\r\n000006,14/12/26,DK-100\r\n", 6},
        LastNumberCase{"LastLineEndingInACommaWithoutLineEnd", "H\r\n5,a,", 5},
        LastNumberCase{"BalancedQuotesInARecord", kPrefix + "000063,01/02/24,\"DK,100\"\r\n", 63},
        LastNumberCase{"SevenDigits", kPrefix + Record(1000000), 1000000},
        LastNumberCase{"NegativeTypedByHand", kPrefix + "-5,01/02/24,typed\r\n", -5},
        LastNumberCase{"BlankLinesAndSpaces", "Serial\r\n\r\n  000077 , 01/02/24 , X \r\n\r\n", 77},
        LastNumberCase{"BareLineFeeds", "Serial,Date,Part\n000012,01/02/24,X\n", 12},
        LastNumberCase{"EarlierDamagedRecordDoesNotCount",
                       kPrefix + "oops,01/02/24,X\r\n" + Record(41), 41},
        LastNumberCase{"EmptyFile", "", 0},
        LastNumberCase{"HeadingOnTheFirstLineOfALongFile",
                       "Serial,Date,Part\r\n" + std::string(400, ' ') + "\r\n", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// WindowStartingAtALineStart depends on this size: the last 256 bytes of its file begin exactly at
// the first digit of record 50. One byte more would leave that digit outside them.
TEST(LineOf256Test, IsExactlyTheWindow) { EXPECT_EQ(LineOf256(50).size(), 256u); }

struct DamagedCase {
  const char* name;
  std::string lastLine;
};

class DamagedLastRecordTest : public SerNoFileTest,
                              public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedLastRecordTest, IsNoNumberAndReleasesTheFile) {
  // kPrefix keeps the bad line from being the first one, where text that is no number would pass
  // as a heading and give 0. The reader must neither fall back to record 40 nor take 124 out of
  // "000124x".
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

struct RefusedCase {
  const char* name;
  std::string tail;  // after kPrefix
  std::string why;
  long at;  // offset in tail
};

class RefusedTailTest : public SerNoFileTest, public ::testing::WithParamInterface<RefusedCase> {};

// Text that the reader would misread (a quote that swallows the following
// lines, bytes that are not text) gives no number, names the byte and
// leaves the file as it was and free.
TEST_P(RefusedTailTest, GivesNoNumberAndSaysWhereTheFileIsDamaged) {
  const RefusedCase& c = GetParam();
  SerNoFile& f = Open(kPrefix + c.tail);
  EXPECT_EQ(f.ReadLastSerNo(), -1);
  EXPECT_EQ(f.Reader, nullptr);
  EXPECT_TRUE(files.AllReleased());
  // The log counts from the start of the file. kPrefix is 978 bytes long, so a stray quote at 24 +
  // 18 in the tail is reported at byte 1020. For a quote the byte named is the quote itself, not
  // the line end it runs into.
  const std::string where =
      c.why + " at byte " + std::to_string(static_cast<long>(kPrefix.size()) + c.at);
  EXPECT_TRUE(LogMentions(where)) << diag.Text();
  EXPECT_FALSE(f.AppendSerNo(99, "DK-100"));
  EXPECT_EQ(TempDir::Read(path), kPrefix + c.tail);
}

// In the offsets 24 steps over Record(41) and 18 over "000042,01/02/24,DK". The tail of the last
// case is 325 bytes long, so the final 256 begin among the x's; the byte at 300 is refused
// although record 41 after it is well formed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTailTest,
    ::testing::Values(
        RefusedCase{"StrayQuoteInTheLastRecord", Record(41) + "000042,01/02/24,DK\"100\r\n",
                    "a quoted part running over a line end", 24 + 18},
        RefusedCase{"StrayQuoteInALastLineWithoutLineEnd", Record(41) + "000042,01/02/24,DK\"100",
                    "a quote that is not closed", 24 + 18},
        RefusedCase{"QuoteRunningOverLines", "000041,\"01/02/24,DK\r\n000042,01/02/24\",DK\r\n",
                    "a quoted part running over a line end", 7},
        RefusedCase{"ZeroBytesAtTheEnd", Record(41) + std::string(3, '\0'), "a control character",
                    24},
        RefusedCase{"EndOfFileMarker", Record(41) + "\x1a", "a control character", 24},
        RefusedCase{"BinaryInsideTheLastRecord", "000041,01/02\x01/24,DK\r\n",
                    "a control character", 12},
        RefusedCase{"BinaryEndingALineTheWindowStartsIn",
                    std::string(300, 'x') + "\x02" + Record(41), "a control character", 300}),
    [](const auto& info) { return std::string(info.param.name); });

// The member added holds everything that the append puts behind bytes, so besides the record it
// may start with a missing line end or with the heading of an empty file.
struct AppendCase {
  const char* name;
  std::string bytes;
  int32_t number;
  std::string added;
};

class AppendTest : public SerNoFileTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendTest, AddsOneCrLfRecordWithTodaysDateAndReleases) {
  SerNoFile& f = Open(GetParam().bytes);
  // An assertion and not an expectation, since without the file that this read opens the append
  // below could only be refused.
  ASSERT_GE(f.ReadLastSerNo(), 0);
  EXPECT_TRUE(f.AppendSerNo(GetParam().number, "DK-100"));
  EXPECT_EQ(f.Reader, nullptr);
  EXPECT_TRUE(files.AllReleased());
  EXPECT_EQ(TempDir::Read(path), GetParam().bytes + GetParam().added);
}

// An unfinished last line is ended first, or the new record would run on from it: "5,a," gets CR
// LF, and a line ending in a bare CR gets just the LF that completes the pair. A tab ends a line
// for the CSV reader but not in the file, so it is followed by a full CR LF.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendTest,
    ::testing::Values(
        AppendCase{"AfterRecords", Records(1, 123), 124, "000124,14/12/26,DK-100\r\n"},
        AppendCase{"LastLineWithoutLineEnd", "Serial\r\n000051,01/02/24,X", 52,
                   "\r\n000052,14/12/26,DK-100\r\n"},
        AppendCase{"EmptyFile", "", 1,
                   "Serial Number,Date,Part Number\r\n000001,14/12/26,DK-100\r\n"},
        AppendCase{"LastLineEndingInACommaWithoutLineEnd", "H\r\n5,a,", 6,
                   "\r\n000006,14/12/26,DK-100\r\n"},
        AppendCase{"LastLineEndingInABareCr", "H\r\n5,a,b\r", 6, "\n000006,14/12/26,DK-100\r\n"},
        AppendCase{"LastLineEndingInATab", "H\r\n5,a,b\t", 6, "\r\n000006,14/12/26,DK-100\r\n"},
        AppendCase{"SevenDigits", kPrefix + Record(1000000), 1000001,
                   "1000001,14/12/26,DK-100\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// {5, 3, 2031} becomes 05-03-31: the first two fields are padded with a zero and the year keeps
// its last two digits.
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
  // No attempt at all: the refusal comes before the file is opened, so such a call can neither
  // wait for a lock nor question the operator.
  EXPECT_EQ(files.Attempts, 0);
  EXPECT_EQ(TempDir::Read(path), Records(1, 9));
}

// A file that reads well but refuses to grow, as a full disk would.
TEST_F(SerNoFileTest, RefusedWriteIsReportedAndTheFileReleased) {
  const std::string bytes = Records(1, 123);
  // Runs inside ReadLastSerNo and uses bytes by reference, so bytes has to live until that call is
  // done.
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
  // The match leaves out the name of the step that failed, because a buffered stream can report a
  // refused write either at the write or when it is flushed.
  EXPECT_TRUE(LogMentions("of the record of 000124 failed")) << diag.Text();
}

#ifndef _WIN32
// A descriptor that takes the bytes but cannot make them durable (a
// socket; Windows has no such descriptor for the C runtime).
TEST_F(SerNoFileTest, RecordThatCannotBeMadeDurableIsReported) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  const std::string bytes = Records(1, 5);
  // These 138 bytes fit into the socket's buffer, so the write returns although nobody is reading
  // yet. The shutdown after it gives the reader an end of file; without it the read would wait for
  // more.
  ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::shutdown(ends[1], SHUT_WR);
  // SerNoFile takes over ends[0] and closes it, so the test itself closes only ends[1].
  files.Provide = [&](const std::string&) { return ends[0]; };
  SerNoFile& f = Open("");
  ASSERT_EQ(f.ReadLastSerNo(), 5);
  EXPECT_FALSE(f.AppendSerNo(6, "DK-100"));
  EXPECT_TRUE(LogMentions("sync of the record of 000006 failed")) << diag.Text();
  EXPECT_TRUE(files.AllReleased());
  char sent[64] = {};
  // The record has gone out although AppendSerNo returned false: false says that it is not known
  // to be durable, not that it is absent. One byte of sent is held back so that the text stays
  // zero-terminated for the comparison.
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
  // Runs at each attempt and notes the clock and the number of questions as they stood then, which
  // the totals after the call could not show.
  files.OnAttempt = [&](int n) { seen.push_back({n, clock.NowMs, view.Boxes.size()}); };
  files.FailNext = 21;
  view.Answers = {MessageAnswer::Yes};
  SerNoFile& f = Open(Records(1, 3));
  EXPECT_EQ(f.ReadLastSerNo(), 3);
  ASSERT_EQ(seen.size(), 22u);
  // Attempt 21 follows 20 sleeps of 100 ms and so comes at 2000. It fails and is followed by a
  // sleep as well, which puts attempt 22, the first after the Yes, at 2100.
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
  // Two batches of 21 attempts with a sleep after each one, also after the last before the No: 42
  // sleeps of 100 ms make 4200.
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
  // No stream has taken over the descriptor at this point, so it has to be closed by itself.
  EXPECT_TRUE(files.AllReleased());
  EXPECT_TRUE(LogMentions("cannot be read")) << diag.Text();
}
#endif

// Files as they turn up on a line: hand-written headings, records with and
// without trailing commas, line ends of every kind, notes, long lines,
// marker lines, damage. Whatever the file, a transaction either refuses
// with the file untouched and free, or reads the number of the last line
// of two fields or more (0 when that is the heading or there is none);
// after it appends N, the next transaction reads N.
class SerialFileProperty : public SerNoFileTest {
 protected:
  struct Made {
    std::string bytes;
    int32_t expected = 0;  // -1: the deciding line is no record
    bool damaged = false;  // may be refused instead
  };

  Made MakeFile(std::mt19937& random) {
    // The remainder is used in place of a standard distribution so that a seed gives the same file
    // with every library: the C++ standard fixes the sequence of mt19937 but not what the
    // distributions make of it.
    auto pick = [&](int n) { return static_cast<int>(random() % n); };
    const char* ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
    Made m;
    const int lines = pick(30);
    int number = pick(1200000);
    bool seenLine = false;
    for (int i = 0; i < lines; ++i) {
      std::string line;
      int32_t decides = 0;  // what the line gives when it is the last of two fields or more
      bool twoFields = true;
      switch (pick(i == 0 ? 11 : 10)) {
        case 0:
        case 1:
        case 2:
        case 3:
          // One time in three the number falls by up to 49, but not below 0; otherwise it rises by
          // 0 to 2. Repeats and falls therefore occur within a file, and a reader that took the
          // highest number would be caught.
          number = pick(3) == 0 ? std::max(0, number - pick(50)) : number + pick(3);
          line = Record(number).substr(0, 7 + pick(18));  // cut anywhere after the comma
          while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
          decides = number;
          break;
        case 4:
          number += 1;
          // An unpadded number between blanks, a comma inside quotes and a comma at the end, which
          // still have to read as one record.
          line = " " + std::to_string(number) + " , 01/02/24 ,\"DK,1\", ";
          decides = number;
          break;
        case 5:
          number = pick(5000);
          // With 700 letters the line is longer than the 256-byte window. Its own CR LF is cut off
          // next, since the line end is drawn below as for the other lines.
          line = Record(number, std::string(pick(3) ? 20 : 700, 'z'));
          line.resize(line.size() - 2);
          decides = number;
          break;
        case 6:
          // About half of these are a bare number such as 412: a single field, which must not be
          // taken for a serial number.
          line = pick(2) ? "checked by JB" : std::to_string(pick(999));
          twoFields = false;
          break;
        case 7:
          line = "";
          twoFields = false;
          break;
        case 8:
          line = "note,about the batch";
          decides = seenLine ? -1 : 0;  // a first line that is no record is the heading
          break;
        case 9:
          // Damage with no comma, so it never decides: a stray quote or a
          // byte that is not text.
          line = pick(2) ? "bad\"line" : std::string("bin") + static_cast<char>(pick(2) ? 0 : 0x1a);
          m.damaged = true;
          twoFields = false;
          break;
        case 10:
          line = "Serial Number,Date,Part Number";
          decides = 0;  // drawn for the first line only
          break;
      }
      m.bytes += line;
      // Blank lines do not count, so a heading may come after some of them and still be the first
      // line.
      seenLine = seenLine || !line.empty();
      // Lines before the last one always get an end, or two would run into one; the last goes
      // without in one file out of three.
      if (i + 1 < lines || pick(3)) m.bytes += ends[pick(5)];
      // Each line marked as having two fields replaces what an earlier one set, so the last of
      // them decides and 0 stays when there is none.
      if (twoFields) m.expected = decides;
    }
    return m;
  }

  // Each call has its own SerNoFile, so only the file itself carries a number from one transaction
  // to the next, and it has been released on return. A negative append only reads. The result is
  // the number found before the append.
  int32_t Transaction(const std::string& filePath, int32_t append, const std::string& text) {
    SerNoFile f(files, clock, view, diag, filePath);
    const int32_t last = f.ReadLastSerNo();
    if (last >= 0 && append >= 0) {
      EXPECT_TRUE(f.AppendSerNo(append, text));
    }
    return last;
  }
};

TEST_F(SerialFileProperty, NumberAppendedIsTheNumberReadNext) {
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    std::mt19937 random(seed);
    const Made m = MakeFile(random);
    SCOPED_TRACE("seed " + std::to_string(seed));
    path = dir.Write("Serial.csv", m.bytes);
    const int32_t last = Transaction(path, -1, "");
    EXPECT_TRUE(files.AllReleased());
    EXPECT_EQ(TempDir::Read(path), m.bytes) << "reading never changes the file";
    // A refusal is accepted only from a file that gives cause for it. A damaged file that is read
    // all the same must still give the expected number, so damage excuses no wrong one.
    if (last == -1 && (m.expected == -1 || m.damaged)) continue;  // refused, file unchanged
    ASSERT_EQ(last, m.expected) << ::testing::PrintToString(m.bytes);
    // From here last is 0 or more, as a -1 could only have matched an expected -1, which was
    // passed over above. Stopping near the top of the range keeps last + 1 from overflowing.
    if (last >= std::numeric_limits<int32_t>::max() - 1) continue;

    // The next board, then a marker that restarts lower, then one more.
    const int32_t marker = static_cast<int32_t>(random() % 100);
    // With last at 500 and marker at 40 the numbers read back are 501, 40 and 41: the newest line
    // has to win over higher numbers before it.
    for (auto [number, text] : {std::pair{last + 1, std::string("DK-100")},
                                std::pair{marker, std::string(kNewSequenceText)},
                                std::pair{marker + 1, std::string("DK-200")}}) {
      const std::string before = TempDir::Read(path);
      ASSERT_GE(Transaction(path, number, text), 0);
      const std::string after = TempDir::Read(path);
      // The old content has to be the unchanged beginning of the new one; a line end added before
      // the record belongs to the new part.
      ASSERT_EQ(after.compare(0, before.size(), before), 0) << "only ever appended to";
      ASSERT_EQ(Transaction(path, -1, ""), number) << ::testing::PrintToString(after);
    }
    EXPECT_TRUE(files.AllReleased());
  }
}

}  // namespace
