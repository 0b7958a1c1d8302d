// A record's text on its way out of the station: valid UTF-8 however the
// product file was written, fields the server indexes capped, and exports
// that other programs can read whatever an older record holds.
#include "records/record_text.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <nlohmann/json.hpp>
#include <sstream>

#include "record_samples.h"
#include "records/record_export.h"
#include "records/record_schema.h"
#include "records/record_store.h"
#include "records/sqlite_db.h"
#include "support/temp_dir.h"

namespace {

const std::string kFffd = "\xEF\xBF\xBD";

// What one byte that is not part of valid UTF-8 becomes. Elsewhere it is a
// visible replacement character; on Windows the station reads such text in
// the ANSI code page, as its windows show it (the bench runs Windows-1252,
// whose chart gives these).
std::string Shown(unsigned char byte) {
#ifdef _WIN32
  switch (byte) {
    case 0x80:
      return "\xE2\x82\xAC";  // euro sign
    case 0x82:
      return "\xE2\x80\x9A";  // low single quotation mark
    case 0xA0:
      return "\xC2\xA0";  // no-break space
    case 0xAF:
      return "\xC2\xAF";  // macron
    default:
      return std::string{static_cast<char>(0xC3), static_cast<char>(byte - 0x40)};
  }
#else
  (void)byte;
  return kFffd;
#endif
}

// Whether Shown() knows what this system makes of such bytes.
bool ShownIsKnown() {
#ifdef _WIN32
  return GetACP() == 1252;
#else
  return true;
#endif
}

TEST(RecordTextTest, InvalidBytesBecomeVisibleReplacements) {
  if (!ShownIsKnown()) GTEST_SKIP() << "an ANSI code page other than Windows-1252";
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"DN-2010", "DN-2010"},
      {"DN-2010-Gr\xC3\xB6\xC3\x9F"
       "e",
       "DN-2010-Gr\xC3\xB6\xC3\x9F"
       "e"},  // UTF-8 already
      {"DN-2010-Gr\xF6\xDF"
       "e",
       "DN-2010-Gr" + Shown(0xF6) + Shown(0xDF) + "e"},           // Latin-1
      {"\xC0\xAF", Shown(0xC0) + Shown(0xAF)},                    // overlong '/'
      {"\xED\xA0\x80", Shown(0xED) + Shown(0xA0) + Shown(0x80)},  // a surrogate
      {"cut \xE2\x82", "cut " + Shown(0xE2) + Shown(0x82)},       // cut short
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                   // four bytes
  };
  for (const Case& c : cases) {
    const std::string out = StationTextAsUtf8(c.in);
    EXPECT_EQ(out, c.out) << c.in;
    EXPECT_TRUE(IsValidUtf8(out)) << c.in;
  }
}

TEST(RecordTextTest, CappedTextIsCutAtACharacterAndSaysSo) {
  const std::string ellipsis = "\xE2\x80\xA6";
  EXPECT_EQ(CappedUtf8("short", 10), "short");
  EXPECT_EQ(CappedUtf8("0123456789", 10), "0123456789");
  EXPECT_EQ(CappedUtf8("0123456789A", 10), "0123456" + ellipsis);
  // "ö" is two bytes: never cut in half.
  EXPECT_EQ(CappedUtf8("012345\xC3\xB6\xC3\xB6\xC3\xB6", 10), "012345" + ellipsis);
  const std::string capped = CappedUtf8(std::string(3000, 'x'), kIndexedTextBytes);
  EXPECT_LE(capped.size(), kIndexedTextBytes);
  EXPECT_TRUE(IsValidUtf8(capped));
}

class RecordFileTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    db = SqliteDb::Open(dir.File("r.sqlite3"), SqliteDb::Mode::Create, &error);
    ASSERT_TRUE(db && MigrateRecords(*db, &error)) << error;
  }
  TempDir dir;
  std::unique_ptr<SqliteDb> db;
};

TEST_F(RecordFileTextTest, SavedRecordHoldsOnlyValidCappedText) {
  if (!ShownIsKnown()) GTEST_SKIP() << "an ANSI code page other than Windows-1252";
  RecordStore store(*db);
  RunRecord r = SampleRun("t1", "2026-12-14T08:00:00.000Z", verdict::kFailed, 5,
                          "DN-2010-Gr\xF6\xDF"
                          "e",
                          std::string(5000, 'r') + "\xFF");
  r.Log.push_back("bad \x80 byte");
  r.Stages[0].Title = "T\xE9st";
  ASSERT_TRUE(store.Save(r)) << store.Error();
  auto loaded = store.Load("t1");
  ASSERT_TRUE(loaded) << store.Error();
  EXPECT_EQ(loaded->PartNumber, "DN-2010-Gr" + Shown(0xF6) + Shown(0xDF) + "e");
  EXPECT_EQ(loaded->Log.back(), "bad " + Shown(0x80) + " byte");
  EXPECT_EQ(loaded->Stages[0].Title, "T" + Shown(0xE9) + "st");
  EXPECT_TRUE(IsValidUtf8(loaded->FailureReason));
  EXPECT_EQ(loaded->FailureReason.size(), 5000 + Shown(0xFF).size())
      << "the reason itself is whole";
  std::vector<SqlRow> rows;
  ASSERT_TRUE(db->Query("SELECT length(CAST(failure_label AS BLOB)) FROM runs", {}, &rows));
  EXPECT_LE(std::atoi(rows[0][0]->c_str()), static_cast<int>(kLabelTextBytes));
}

TEST_F(RecordFileTextTest, JsonExportIsValidUtf8EvenForAnOlderRecordsBytes) {
  RecordStore store(*db);
  ASSERT_TRUE(store.Save(SampleRun("j1", "2026-12-14T08:00:00.000Z", verdict::kPassed, 7)));
  // A record saved before its text was checked still holds the raw bytes.
  ASSERT_TRUE(db->Exec("UPDATE runs SET part_number = $1", {std::string("DN-Gr\xF6\xDF"
                                                                        "e")}));
  ASSERT_TRUE(db->Exec("UPDATE run_logs SET lines = $1", {std::string("a\x80z\n")}));
  std::ostringstream json;
  std::string error;
  ASSERT_TRUE(ExportRecords(*db, {}, ExportFormat::Json, json, &error)) << error;
  EXPECT_TRUE(IsValidUtf8(json.str())) << json.str();
  const auto parsed = nlohmann::json::parse(json.str(), nullptr, /*allow_exceptions=*/false);
  ASSERT_FALSE(parsed.is_discarded()) << json.str();
  EXPECT_EQ(parsed[0]["part_number"], "DN-Gr" + kFffd + kFffd + "e");
  EXPECT_EQ(parsed[0]["log"][0], "a" + kFffd + "z");
  EXPECT_EQ(parsed[0]["stages"][0]["title"], "Program the USB Interface");
  EXPECT_EQ(parsed[0]["serial_found"], 7);
}

TEST_F(RecordFileTextTest, RecordSetAsideWaitsForARetryOrANewerProgram) {
  RecordStore store(*db);
  for (const char* id : {"a", "b", "c"}) {
    ASSERT_TRUE(store.Save(SampleRun(
        id, std::string("2026-12-14T08:00:0") + static_cast<char>('0' + (id[0] - 'a')) + ".000Z",
        verdict::kPassed, 1 + (id[0] - 'a'))));
  }
  ASSERT_TRUE(store.SetAside("a", 1, "3.0", "value too long"));
  std::vector<std::pair<std::string, int32_t>> pending;
  ASSERT_TRUE(store.Pending(10, "3.0", &pending));
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].first, "b") << "the later records are not held up";
  ASSERT_TRUE(store.Pending(10, "3.1", &pending));
  EXPECT_EQ(pending.size(), 3u) << "a newer program tries it again";
  // A newer revision (the board failed on the last row) is sent too.
  RunRecord failed = *store.Load("a");
  failed.Revision = 2;
  failed.Verdict = verdict::kFailed;
  ASSERT_TRUE(store.Save(failed));
  ASSERT_TRUE(store.Pending(10, "3.0", &pending));
  EXPECT_EQ(pending.size(), 3u);
  ASSERT_TRUE(store.SetAside("a", 2, "3.0", "still too long"));
  int64_t retried = 0;
  ASSERT_TRUE(store.RetrySetAside(&retried));
  EXPECT_EQ(retried, 1);
  ASSERT_TRUE(store.Pending(10, "3.0", &pending));
  EXPECT_EQ(pending.size(), 3u);
}

}  // namespace
