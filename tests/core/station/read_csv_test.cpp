/*
 * Feeds files of known bytes to the CSV reader and checks the public members it leaves behind
 * after ReadField. One table follows field text, terminator and both end flags call by call; a
 * second one reads whole files and checks the first recorded flaw with its offset. The remaining
 * tests cover the ways to construct a reader, appending through its stream, and which fields begin
 * a line. A result has to be looked at before the next ReadField, because every call works on the
 * same members.
 */
#include "station/read_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/descriptors.h"
#include "support/temp_dir.h"

namespace {

// What the reader holds after one ReadField.
struct After {
  // Keeps the text of the previous field when a call finds nothing but the end of the file.
  std::string field;
  // The character that ended the field, kEof if the file ended it, or 0 while no field has been
  // read yet.
  int terminator;
  bool lineEnded;
  bool atEnd;
};

struct CsvCase {
  const char* name;
  std::string bytes;
  // Expected states of the first calls, in order. The list may stop before the end of the file:
  // QuotedThenUnquoted checks one field and leaves the "e" unread.
  std::vector<After> reads;
};

// GoogleTest finds this overload through the argument's namespace; without it a failing case would
// be printed as raw bytes of the struct.
void PrintTo(const CsvCase& c, std::ostream* os) { *os << c.name; }

class ReadCsvTableTest : public ::testing::TestWithParam<CsvCase> {};

TEST_P(ReadCsvTableTest, FieldsTerminatorsAndFlags) {
  TempDir dir;
  std::string path = dir.Write("data.csv", GetParam().bytes);
  ReadCSV reader(path.c_str());
  // Holds for the empty file too: the end is noticed by a read, not by opening the file.
  ASSERT_FALSE(reader.AtEnd);
  EXPECT_EQ(reader.Field, "");
  for (size_t i = 0; i < GetParam().reads.size(); ++i) {
    const After& want = GetParam().reads[i];
    reader.ReadField();
    SCOPED_TRACE("read " + std::to_string(i + 1));
    EXPECT_EQ(reader.Field, want.field);
    EXPECT_EQ(reader.Terminator, want.terminator);
    EXPECT_EQ(reader.LineEnded != 0, want.lineEnded);
    EXPECT_EQ(reader.AtEnd != 0, want.atEnd);
  }
}

// Terminator of a field that the end of the file cut off. A 0xFF byte taken as a signed char would
// have the same value, yet the high-byte case expects it back as text.
constexpr int kEof = -1;

// An empty field counts only when a comma ends it. In "a,,b\n" the second read gives "", but in
// "a,b,\nc,d\n" the empty field before the line feed is skipped, so the third read gives "c" and
// no read reports LineEnded for the first line. The lambda turns each case name into a test name,
// so names must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Examples, ReadCsvTableTest,
    ::testing::Values(
        CsvCase{"TrimmedFieldsOfOneLine",
                "P1, 12V ,fw1,ABC\n",
                {{"P1", ',', false, false},
                 {"12V", ',', false, false},
                 {"fw1", ',', false, false},
                 {"ABC", '\n', true, false},
                 // The end is found while skipping: only AtEnd changes.
                 {"ABC", '\n', true, true},
                 {"ABC", '\n', true, true}}},
        CsvCase{"EmptyFieldBetweenCommas",
                "a,,b\n",
                {{"a", ',', false, false}, {"", ',', false, false}, {"b", '\n', true, false}}},
        CsvCase{"EmptyFieldAtLineEndIsSkipped",
                "a,b,\nc,d\n",
                {{"a", ',', false, false},
                 {"b", ',', false, false},
                 {"c", ',', false, false},
                 {"d", '\n', true, false}}},
        CsvCase{"QuotedCommaIsKept", "\"x, y\"\n", {{"x, y", '\n', true, false}}},
        CsvCase{"QuotedThenUnquoted", "\"ab\"cd,e\n", {{"abcd", ',', false, false}}},
        CsvCase{"QuotesBackToBackNeverYieldAQuote", "\"ab\"\"b\"\n", {{"abb", '\n', true, false}}},
        CsvCase{"LineBreakInsideQuotesIsDropped",
                "\"ab\ncd\",e\n",
                {{"abcd", ',', false, false}, {"e", '\n', true, false}}},
        CsvCase{"BlanksInsideQuotesAreTrimmedToo", "\"  x y \" ,z\n", {{"x y", ',', false, false}}},
        CsvCase{
            "TabEndsAField", "ab\tcd\n", {{"ab", '\t', true, false}, {"cd", '\n', true, false}}},
        CsvCase{"LastLineWithoutLineBreak",
                "a,b",
                {{"a", ',', false, false}, {"b", kEof, true, true}, {"b", kEof, true, true}}},
        CsvCase{"EmptyFile", "", {{"", 0, false, true}}},
        CsvCase{"OnlyBlankLines", "\n\r\n\n", {{"", 0, false, true}}},
        CsvCase{"BlankLinesArePassedOver",
                "a\n\n\r\n\nb\n",
                {{"a", '\n', true, false}, {"b", '\n', true, false}, {"b", '\n', true, true}}},
        CsvCase{"CrLfReadsAsOneLineFeed",
                "a,b\r\nc\r\n",
                {{"a", ',', false, false},
                 {"b", '\n', true, false},
                 {"c", '\n', true, false},
                 {"c", '\n', true, true}}},
        CsvCase{"QuoteOpenAtTheEnd",
                "a,\"bc\nd",
                {{"a", ',', false, false}, {"bcd", kEof, true, true}}},
        CsvCase{"HighBytesAreOrdinaryCharacters",
                "\xe9t\xe9,\xff\xa0\n",
                {{"\xe9t\xe9", ',', false, false}, {"\xff\xa0", '\n', true, false}}}),
    [](const ::testing::TestParamInfo<CsvCase>& info) { return std::string(info.param.name); });

TEST(ReadCsvTest, MissingFileIsAtEndFromTheStart) {
  TempDir dir;
  ReadCSV reader(dir.File("absent.csv").c_str());
  EXPECT_TRUE(reader.AtEnd);
  EXPECT_EQ(reader.File, nullptr);
  // Reading without a stream must be harmless and leave the reader at its end with an empty field.
  reader.ReadField();
  EXPECT_TRUE(reader.AtEnd);
  EXPECT_EQ(reader.Field, "");
}

TEST(ReadCsvTest, DescriptorStreamReadsThenAppendsAndClosesTheDescriptor) {
  TempDir dir;
  std::string path = dir.Write("Serial.csv", "Number,Date,Part\n000001,01/02/26,P1\n");
  int fd = OpenReadWrite(path);
  ASSERT_GE(fd, 0);
  {
    // The inner scope ends the reader's life before the file is read back: its destructor closes
    // the stream, which also flushes the appended line.
    ReadCSV reader(fd);
    ASSERT_FALSE(reader.AtEnd);
    std::vector<std::string> fields;
    // This loop form loses nothing only because the file ends in a line feed: AtEnd then turns
    // true one read after "P1". A last field cut off by the end of the file sets AtEnd in its own
    // read and would be dropped.
    for (reader.ReadField(); !reader.AtEnd; reader.ReadField()) fields.push_back(reader.Field);
    EXPECT_EQ(fields,
              (std::vector<std::string>{"Number", "Date", "Part", "000001", "01/02/26", "P1"}));
    // C requires a positioning call between reading and writing on one stream; this one also puts
    // the new line at the end.
    ASSERT_EQ(std::fseek(reader.File, 0, SEEK_END), 0);
    std::fputs("000002,02/02/26,P1\n", reader.File);
  }
  // Written as given: the stream is binary on every system.
  const char* appended = "000002,02/02/26,P1\n";
  EXPECT_EQ(TempDir::Read(dir.File("Serial.csv")),
            std::string("Number,Date,Part\n000001,01/02/26,P1\n") + appended);
  // The reader closed the descriptor along with its stream.
  EXPECT_FALSE(DescriptorOpen(fd));
}

TEST(ReadCsvTest, BadDescriptorIsAtEnd) {
  ReadCSV reader(-1);
  EXPECT_TRUE(reader.AtEnd);
  reader.ReadField();
  EXPECT_TRUE(reader.AtEnd);
}

// Which fields begin a line: the line break after a trailing comma is
// skipped with the empty field, yet the next field still begins a line.
TEST(ReadCsvTest, NewLineMarksTheFirstFieldOfEachLine) {
  TempDir dir;
  ReadCSV reader(dir.Write("data.csv", "a,b,\r\nc,d\n\n e ,f,\tg").c_str());
  std::vector<std::pair<std::string, bool>> seen;
  // The last field "g" is ended by the file itself, so AtEnd is already set when it arrives. The
  // negative Terminator lets the body run once more to store it, and the break then ends the loop.
  // "g" begins a line because the tab before it counts as a line end.
  for (reader.ReadField(); !reader.AtEnd || reader.Terminator < 0; reader.ReadField()) {
    seen.push_back({reader.Field, reader.NewLine != 0});
    if (reader.AtEnd) break;
  }
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"a", true},
                                                             {"b", false},
                                                             {"c", true},
                                                             {"d", false},
                                                             {"e", true},
                                                             {"f", false},
                                                             {"g", true}}));
  // Meeting the end of the file does not overwrite the last character read.
  EXPECT_EQ(reader.LastChar, 'g');
}

struct FlawCase {
  const char* name;
  std::string bytes;
  const char* flaw;  // null: none
  // Byte offset from the start of the file, counted from 0; not compared when flaw is null.
  long at;
};

class ReadCsvFlawTest : public ::testing::TestWithParam<FlawCase> {};

// Reading goes on as usual; the first flaw and its offset are kept.
TEST_P(ReadCsvFlawTest, FirstFlawAndItsOffset) {
  const FlawCase& c = GetParam();
  TempDir dir;
  ReadCSV reader(dir.Write("data.csv", c.bytes).c_str());
  while (!reader.AtEnd) reader.ReadField();
  if (!c.flaw) {
    EXPECT_EQ(reader.Flaw, nullptr) << reader.Flaw;
    return;
  }
  ASSERT_NE(reader.Flaw, nullptr);
  EXPECT_STREQ(reader.Flaw, c.flaw);
  EXPECT_EQ(reader.FlawAt, c.at);
}

// Offsets can be counted off in the bytes: in "a,b\nc\"d" the quote is byte 5, and a quoted part
// over a line end is reported at its opening quote, not at the line break. ZeroByte passes its
// length of 9, since a string built from the bare literal would stop at the zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCsvFlawTest,
    ::testing::Values(FlawCase{"PlainLinesTabsAndLoneCr", "a,\"b,c\"\r\nd\te\rf\n", nullptr, 0},
                      FlawCase{"ZeroByte", std::string("ab,c\nd\0e\n", 9), "a control character",
                               6},
                      FlawCase{"QuoteOverALineEnd", "x\r\na,\"b\r\nc\",d\n",
                               "a quoted part running over a line end", 5},
                      FlawCase{"QuoteOpenAtTheEnd", "a,b\nc\"d", "a quote that is not closed", 5},
                      FlawCase{"OnlyTheFirstCounts", "\"a\x01\"\x02", "a control character", 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
