/*
 * Pins down how ReadCSV cuts a file into fields and who closes the stream it reads from. The table
 * cases write bytes to a temporary file, ReadAll steps the reader until AtEnd, and the state after
 * each step is compared as one Read. A file that finishes with a line end takes one extra read: it
 * finds no field, sets AtEnd and leaves Field and Terminator as the field before left them. The
 * last two tests build the reader directly, on a missing file and on an open descriptor.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include "station/read_csv.h"
#include "support/temp_dir.h"

namespace {

constexpr int kUnset = 999;  // no field read yet: the terminator means nothing

struct Read {
  std::string field;
  int terminator;
  bool lineEnded, atEnd;
  // A terminator of kUnset on either side matches any value, so a file without a field is compared
  // by its text and flags alone.
  bool operator==(const Read& o) const {
    return field == o.field && lineEnded == o.lineEnded && atEnd == o.atEnd &&
           (terminator == o.terminator || terminator == kUnset || o.terminator == kUnset);
  }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Read;
// without it a failed comparison would print raw bytes.
void PrintTo(const Read& r, std::ostream* os) {
  *os << "{\"" << r.field << "\", " << r.terminator << ", " << r.lineEnded << ", " << r.atEnd
      << "}";
}

// Every field of a file as the reader reports it, the caller clearing
// LineEnded before each read as a row builder would.
std::vector<Read> ReadAll(const std::string& path, int limit = 20) {
  ReadCSV reader(path.c_str());
  std::vector<Read> out;
  // The limit stops a reader that never reaches AtEnd: after 20 reads the list is returned as it
  // is, longer than any case expects, and the comparison fails.
  while (!reader.AtEnd && limit-- > 0) {
    reader.LineEnded = 0;
    reader.ReadField();
    out.push_back({reader.Field, reader.Terminator, reader.LineEnded != 0, reader.AtEnd != 0});
  }
  return out;
}

struct CsvCase {
  const char* name;
  const char* bytes;
  std::vector<Read> reads;
};

class CsvFieldsTest : public ::testing::TestWithParam<CsvCase> {
 protected:
  TempDir dir;
};

TEST_P(CsvFieldsTest, ReadsFieldsAsTheFileHoldsThem) {
  const std::string path = dir.Write("f.csv", GetParam().bytes);
  EXPECT_EQ(ReadAll(path), GetParam().reads);
}

// A comma right before a line end gives neither an empty field nor LineEnded: after "a,b," the
// next read is already c of the following line.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvFieldsTest,
    ::testing::Values(
        CsvCase{"TrimmedFieldsOfOneRow",
                "P1, 12V ,fw1,ABC\n",
                {{"P1", ',', false, false},
                 {"12V", ',', false, false},
                 {"fw1", ',', false, false},
                 {"ABC", '\n', true, false},
                 {"ABC", '\n', false, true}}},
        CsvCase{"EmptyFieldBetweenCommas",
                "a,,b\n",
                {{"a", ',', false, false},
                 {"", ',', false, false},
                 {"b", '\n', true, false},
                 {"b", '\n', false, true}}},
        CsvCase{"TrailingCommaThenNextLine",
                "a,b,\r\nc,d\r\n",
                {{"a", ',', false, false},
                 {"b", ',', false, false},
                 {"c", ',', false, false},
                 // CR LF reads as one line feed, as in text mode.
                 {"d", '\n', true, false},
                 {"d", '\n', false, true}}},
        CsvCase{"QuotesKeepCommasAndJoinParts",
                "\"x, y\",\"ab\"cd,\"ab\"\"b\"\n",
                {{"x, y", ',', false, false},
                 {"abcd", ',', false, false},
                 {"abb", '\n', true, false},
                 {"abb", '\n', false, true}}},
        CsvCase{"LineBreakInsideQuotes",
                "\"ab\r\ncd\",e\n",
                {{"abcd", ',', false, false}, {"e", '\n', true, false}, {"e", '\n', false, true}}},
        CsvCase{"TabEndsAField",
                "a\tb\n",
                {{"a", '\t', true, false}, {"b", '\n', true, false}, {"b", '\n', false, true}}},
        CsvCase{"LastLineWithoutLineEnd", "a,b", {{"a", ',', false, false}, {"b", -1, true, true}}},
        CsvCase{"HighBytesAreText",
                "\xE9t\xFF\n",
                {{"\xE9t\xFF", '\n', true, false}, {"\xE9t\xFF", '\n', false, true}}},
        CsvCase{"UnclosedQuoteEndsWithTheFile", "\"abc", {{"abc", -1, true, true}}},
        CsvCase{"OnlyBlankLines", "\r\n\r\n\n", {{"", kUnset, false, true}}},
        CsvCase{"EmptyFile", "", {{"", kUnset, false, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvReaderTest, MissingFileIsAtEndAtOnce) {
  TempDir dir;
  ReadCSV reader(dir.File("absent.csv").c_str());
  EXPECT_TRUE(reader.AtEnd);
  EXPECT_EQ(reader.File, nullptr);
  reader.ReadField();
  EXPECT_TRUE(reader.AtEnd);
}

TEST(CsvReaderTest, DescriptorStreamReadsThenAppendsAndClosesTheDescriptor) {
  TempDir dir;
  const std::string path = dir.Write("f.csv", "a,b\n");
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  {
    ReadCSV reader(fd);
    ASSERT_FALSE(reader.AtEnd);
    while (!reader.AtEnd) reader.ReadField();
    EXPECT_EQ(reader.Field, "b");
    // C allows a write straight after a read on the same stream only because that read met the end
    // of the file; stopping earlier would call for a seek first.
    std::fputs("c,d\n", reader.File);
  }
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the reader closes the descriptor";
  EXPECT_EQ(TempDir::Read(path), "a,b\nc,d\n");
}

}  // namespace
