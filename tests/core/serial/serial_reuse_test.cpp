#include "serial/serial_reuse.h"

#include <gtest/gtest.h>

#include "diag/diag_log.h"
#include "platform/sim/sim_clock.h"
#include "serial/ser_no_file.h"
#include "support/fake_view.h"
#include "support/scripted_exclusive_files.h"
#include "support/serial_station_fixture.h"
#include "support/temp_dir.h"

namespace {

struct ReuseCase {
  const char* name;
  std::string bytes;
  int32_t number;
  std::string reason;  // empty: nothing to ask
};

class SerialReuseTest : public ::testing::TestWithParam<ReuseCase> {};

// The file as the stage and the overrides read it: the same file held, read
// whole, and left as it was for an append to follow.
TEST_P(SerialReuseTest, NamesTheBoardAndDateOfARepeatedNumber) {
  const ReuseCase& c = GetParam();
  TempDir dir;
  SimClock clock;
  FakeView view;
  DiagLog diag;
  ScriptedExclusiveFiles files;
  const std::string path = dir.Write("Serial.csv", c.bytes);
  SerNoFile file(files, clock, view, diag, path);
  ASSERT_GE(file.ReadLastSerNo(), 0);
  SerialNumberUse use;
  ASSERT_TRUE(file.FindUse(c.number, &use));
  EXPECT_EQ(SerialRepeatReason(c.number, use), c.reason);

  // Still held, and a record appended now follows the file's last line as
  // ever: the next reading finds it.
  EXPECT_FALSE(files.AllReleased());
  ASSERT_TRUE(file.AppendSerNo(777, "DK-7"));
  EXPECT_EQ(TempDir::Read(path).substr(0, c.bytes.size()), c.bytes);
  SerNoFile next(files, clock, view, diag, path);
  EXPECT_EQ(next.ReadLastSerNo(), 777);
}

const std::string kRecords = SerialRecords(1, 20);  // "0000nn,01/02/24,DK-100"

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialReuseTest,
    ::testing::Values(
        ReuseCase{"PastTheLastAndNeverGiven", kRecords, 21, ""},
        ReuseCase{"FarPastTheLast", kRecords, 500, ""},
        ReuseCase{"TheLastNumber", kRecords, 20,
                  "Serial number 000020 has already been given, to a DK-100 board on 01/02/24."},
        ReuseCase{"AnEarlierNumber",
                  SerialRecords(1, 12) + SerialRecord(13, "DN-2010", "14/12/26") +
                      SerialRecords(14, 20).substr(18),
                  13,
                  "Serial number 000013 has already been given, to a DN-2010 board on 14/12/26."},
        ReuseCase{"GivenTwiceNamesTheLatest", kRecords + SerialRecord(13, "DN-2030", "15/12/26"),
                  13,
                  "Serial number 000013 has already been given, to a DN-2030 board on 15/12/26 "
                  "(the latest of 2 boards with it)."},
        // A gap in the file: no board holds it on file, but the numbers run on past it.
        ReuseCase{"AGapBelowTheLast", SerialRecords(1, 5) + SerialRecord(9, "DN-2010", "03/03/26"),
                  7,
                  "Serial number 000007 is not past the last number on file (000009, a DN-2010 "
                  "board on 03/03/26): boards numbered since may hold it."},
        ReuseCase{"ZeroOnAnEmptyFile", "", 0,
                  "Serial number 000000 is not past the last number on file (000000): boards "
                  "numbered since may hold it."},
        ReuseCase{"OneOnAHeadingAlone", "Serial Number,Date,Part Number\r\n", 1, ""},
        // "Change All" restarted the sequence after 5: 6 was given before.
        ReuseCase{"GivenBeforeARestart",
                  SerialRecords(1, 8) + SerialRecord(5, kNewSequenceText, "10/10/26"), 6,
                  "Serial number 000006 has already been given, to a DK-100 board on 01/02/24."},
        // The marker is no board's: its number is named as the last, not as given.
        ReuseCase{"TheMarkersOwnNumber",
                  SerialRecords(1, 3) + SerialRecord(100, kNewSequenceText, "10/10/26"), 100,
                  "Serial number 000100 is not past the last number on file (000100, the marker "
                  "\"New Sequence starts after here\" on 10/10/26): boards numbered since may "
                  "hold it."},
        // Notes, blank lines and a last line without its line end are read as the stage reads them.
        ReuseCase{"NotesAndNoFinalLineEnd",
                  "Serial Number,Date,Part Number\r\nnote\r\n\r\n000003,02/02/26,DN-2012\r\n"
                  "4\r\n000004 , 03/02/26 , DN-2010",
                  4,
                  "Serial number 000004 has already been given, to a DN-2010 board on 03/02/26."},
        ReuseCase{"ASingleFieldLineIsNoRecord",
                  "Serial Number,Date,Part Number\r\n000003,02/02/26,DN-2012\r\n4\r\n", 4, ""},
        ReuseCase{"ATrailingCommaEndsTheFile", "000002,02/02/26,DN-2012\r\n000003,", 3,
                  "Serial number 000003 has already been given, to a board."},
        ReuseCase{"AQuotedPartNumber", "000001,02/02/26,\"DN-2010, repaired\"\r\n", 1,
                  "Serial number 000001 has already been given, to a DN-2010, repaired board on "
                  "02/02/26."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialReuseReason, ANumberPastTheLastThatTheFileGaveIsStillARepeat) {
  SerialNumberUse use;
  use.LastNumber = 5;
  use.Given = SerialFileRecord{30, "01/01/25", "DN-2010"};
  use.TimesGiven = 1;
  EXPECT_EQ(SerialRepeatReason(30, use),
            "Serial number 000030 has already been given, to a DN-2010 board on 01/01/25.");
  SerialNumberUse never;  // what the file holds about 31: nothing
  never.LastNumber = 5;
  EXPECT_EQ(SerialRepeatReason(31, never), "");
}

TEST(SerialReuseReason, FindUseNeedsTheFileHeld) {
  TempDir dir;
  SimClock clock;
  FakeView view;
  DiagLog diag;
  ScriptedExclusiveFiles files;
  SerNoFile file(files, clock, view, diag, dir.Write("Serial.csv", kRecords));
  SerialNumberUse use;
  EXPECT_FALSE(file.FindUse(3, &use));
}

}  // namespace
