/*
 * Loads product configurations from a CSV file and chooses among them as the operator would. Load
 * writes the text to a temporary directory and passes it through ReadCSV to LoadProductConfigs,
 * which fills the station's table and the view's list. The header occupies row 0 of the table but
 * is not listed, so list entry n is table row n + 1, and a SelectedConfig of 0 means that nothing
 * is chosen. SelConfigSelect can be called only usefully after a load, and NewButtonClick shows
 * whether a choice is in force.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sequence/engine.h"
#include "station/product_config_loader.h"
#include "station/read_csv.h"
#include "support/station_fixture.h"
#include "support/temp_dir.h"

namespace {

using Names = std::vector<std::string>;

// Stored as row 0, so it counts towards ConfigCount and towards the line numbers in error
// messages.
constexpr const char* kHeader = "Part Number,Hardware,Firmware,Chip Serial\n";

class ProductConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.Make();
    // The closing separator is needed because firmware paths are expected to be this directory
    // followed directly by the file name.
    s().DataDir = dir.Path() + "/";
  }
  Station& s() { return *f.station; }

  // Returns an empty optional when the file loads, otherwise the text, caption and exit code for
  // the failed start.
  std::optional<StartupFailure> Load(const std::string& content) {
    std::string path = dir.Write("Dornick.csv", content);
    ReadCSV reader(path.c_str());
    return LoadProductConfigs(s(), reader);
  }

  // Declared before the station fixture and so destroyed after it: the directory object outlives
  // the station that refers to its path.
  TempDir dir;
  StationFixture f;
};

TEST_F(ProductConfigTest, HeaderAndThreeLinesGiveThreeEntries) {
  // The second product line ends in CR LF and the others in LF alone. The check on ChipSerial
  // shows that no carriage return sticks to the last column.
  auto failure = Load(std::string(kHeader) +
                      "DN-12,12V,kelpa12,KL12\n"
                      "DN-USB,USB,kelpausb,KLUSB\r\n"
                      "DN-LITE,Lite,kelpalite,KLLITE\n");
  EXPECT_FALSE(failure);
  EXPECT_EQ(s().ConfigCount, 4);
  EXPECT_EQ(f.view.ConfigList, (Names{"DN-12", "DN-USB", "DN-LITE"}));
  EXPECT_EQ(s().ProductConfigs[0].PartNumber, "Part Number");
  const ProductConfig& usb = s().ProductConfigs[2];
  EXPECT_EQ(usb.FirmwareName, "kelpausb");
  EXPECT_EQ(usb.FirmwarePath, dir.Path() + "/kelpausb.a37");
  EXPECT_EQ(usb.ChipSerial, "KLUSB");
  EXPECT_EQ(s().SelectedConfig, 0);
}

TEST_F(ProductConfigTest, LastLineWithoutLineBreakIsDropped) {
  // The header, A and B make 3. C has all four columns, but without a closing line break it is
  // dropped with no error.
  EXPECT_FALSE(Load(std::string(kHeader) + "A,12V,a,SA\nB,USB,b,SB\nC,USB,c,SC"));
  EXPECT_EQ(s().ConfigCount, 3);
  EXPECT_EQ(f.view.ConfigList, (Names{"A", "B"}));
}

TEST_F(ProductConfigTest, OnlyTheHeaderGivesAnEmptyList) {
  // An old entry that must be gone afterwards, which shows that loading clears the list even when
  // there is nothing to add.
  f.view.ConfigList = {"stale"};
  EXPECT_FALSE(Load(kHeader));
  EXPECT_EQ(s().ConfigCount, 1);
  EXPECT_TRUE(f.view.ConfigList.empty());
  NewButtonClick(s());
  ASSERT_EQ(f.view.Boxes.size(), 1u);
  EXPECT_EQ(f.view.Boxes[0].text, "Valid configuration not chosen");
}

// The count is checked for failed loads too: it is the number of rows accepted before the faulty
// one.
struct FormatCase {
  const char* name;
  std::string content;
  std::string message;  // empty: loads without error
  int configCount;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class ConfigFormatTest : public ProductConfigTest,
                         public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ConfigFormatTest, RefusesMalformedLines) {
  auto failure = Load(GetParam().content);
  if (GetParam().message.empty()) {
    EXPECT_FALSE(failure);
  } else {
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Text, GetParam().message);
    EXPECT_EQ(failure->Caption, "Format Error");
    EXPECT_EQ(failure->ExitCode, 1);
  }
  EXPECT_EQ(s().ConfigCount, GetParam().configCount);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigFormatTest,
    ::testing::Values(
        // The line break after the empty fourth column is skipped, so the
        // next line's part number is read as the fourth column.
        FormatCase{"EmptyFourthColumnBeforeAnotherLine",
                   std::string(kHeader) + "A,12V,a,SA\nB,USB,b,\nC,USB,c,SC\n",
                   "Error in Line 2, Part B", 2},
        FormatCase{"EmptyFourthColumnOnTheLastLine",
                   std::string(kHeader) + "A,12V,a,SA\nB,USB,b,\n", "", 2},
        FormatCase{"HeaderWithFiveColumns", "Part,Hw,Fw,Serial,Extra\nA,12V,a,SA\n",
                   "Error in Line 0, Part Part", 0},
        FormatCase{"ThreeFieldsBeforeAnotherLine", std::string(kHeader) + "A,12V,a\nB,USB,b,SB\n",
                   "Error in Line 1, Part A", 1},
        FormatCase{"BlankLinesAreNotCounted",
                   std::string(kHeader) + "\n\nA,12V,a,SA\n\nB,USB,b\nC,USB,c,SC\n",
                   "Error in Line 2, Part B", 2},
        FormatCase{"IncompleteLastLine", std::string(kHeader) + "A,12V,a,SA\nB,USB\n", "", 2},
        FormatCase{"EmptyFile", "", "", 0}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// Produces one row more than asked for because of the header, and part Pi lands in table row i.
std::string ManyLines(int configurations) {
  std::string content = kHeader;
  for (int i = 1; i <= configurations; ++i) {
    content += "P" + std::to_string(i) + ",USB,fw,S" + std::to_string(i) + "\n";
  }
  return content;
}

TEST_F(ProductConfigTest, TableTakesTwoHundredRowsHeaderIncluded) {
  // The header and 199 products fill rows 0 to 199.
  EXPECT_FALSE(Load(ManyLines(199) + "P200,USB"));  // an incomplete last line is still dropped
  EXPECT_EQ(s().ConfigCount, 200);
  EXPECT_EQ(f.view.ConfigList.size(), 199u);
  EXPECT_EQ(s().ProductConfigs[199].PartNumber, "P199");
}

TEST_F(ProductConfigTest, LineBeyondTheTableIsRefused) {
  // P200 would be row 200, the first one outside the table, so loading stops there. The 200 rows
  // before it stay counted, yet none of them reaches the list.
  auto failure = Load(ManyLines(205));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Text, "Error in Line 200, Part P200");
  EXPECT_EQ(failure->Caption, "Format Error");
  EXPECT_EQ(failure->ExitCode, 1);
  EXPECT_EQ(s().ConfigCount, 200);
  EXPECT_TRUE(f.view.ConfigList.empty());
}

struct HardwareCase {
  const char* column;
  bool is12V;
  bool isLite;
  const char* shown;
};

class HardwareTypeTest : public ProductConfigTest,
                         public ::testing::WithParamInterface<HardwareCase> {};

TEST_P(HardwareTypeTest, FlagsFromCaseSensitiveSearch) {
  // Choosing an entry that is not Lite looks for its firmware file, so one must exist or the
  // choice would be undone.
  dir.Write("fw.a37", "image");
  ASSERT_FALSE(Load(std::string(kHeader) + "P1," + GetParam().column + ",fw,S1\n"));
  EXPECT_EQ(s().ProductConfigs[1].Is12V, GetParam().is12V);
  EXPECT_EQ(s().ProductConfigs[1].IsLite, GetParam().isLite);
  SelConfigSelect(s(), 0);
  EXPECT_EQ(f.view.HWType, GetParam().shown);
  EXPECT_EQ(s().SelectedConfig, 1);
}

// Finding "12" is enough for the 12V flag, as "Powered 12 volt" shows. Both flags can be set at
// once, and Lite then decides what is displayed. Lower-case "lite" sets neither, so it falls
// through to USB Power.
INSTANTIATE_TEST_SUITE_P(Column2, HardwareTypeTest,
                         ::testing::Values(HardwareCase{"12V", true, false, "12V"},
                                           HardwareCase{"Powered 12 volt", true, false, "12V"},
                                           HardwareCase{"12V Lite", true, true, "Lite"},
                                           HardwareCase{"Lite", false, true, "Lite"},
                                           HardwareCase{"lite", false, false, "USB Power"},
                                           HardwareCase{"USB", false, false, "USB Power"}));

class SelConfigTest : public ProductConfigTest {
 protected:
  void SetUp() override {
    // The base setup must run first, because Load needs the station and its data directory.
    ProductConfigTest::SetUp();
    // Only the first product gets an image file; the other two name files that do not exist.
    dir.Write("kelpa12.a37", "image");
    ASSERT_FALSE(Load(std::string(kHeader) + "DN-12,12V,kelpa12,KL12\n"
                                             "DN-USB,USB,missing,KLUSB\n"
                                             "DN-LITE,Lite,alsomissing,KLLITE\n"));
  }
};

TEST_F(SelConfigTest, ChoiceWithImageShowsDetailsAndIsKept) {
  SelConfigSelect(s(), 0);
  EXPECT_EQ(s().SelectedConfig, 1);
  EXPECT_EQ(f.view.ImageName, "kelpa12");
  EXPECT_EQ(f.view.HWType, "12V");
  EXPECT_EQ(f.view.USBSerial, "KL12");
  EXPECT_TRUE(s().HasSelectedChipSerial);
  EXPECT_EQ(s().SelectedChipSerial, "KL12");
  EXPECT_TRUE(f.view.Boxes.empty());
}

TEST_F(SelConfigTest, MissingImageUnchoosesButKeepsTheDetails) {
  // A valid choice is made first, so that the later 0 proves the choice was withdrawn and not
  // merely never made.
  SelConfigSelect(s(), 0);
  SelConfigSelect(s(), 1);
  ASSERT_EQ(f.view.Boxes.size(), 1u);
  EXPECT_EQ(f.view.Boxes[0].text, "Cannot open firmware file " + dir.Path() + "/missing.a37");
  EXPECT_EQ(f.view.Boxes[0].caption, "Firmware Error");
  EXPECT_EQ(f.view.Boxes[0].buttons, MessageButtons::Ok);
  EXPECT_EQ(s().SelectedConfig, 0);
  // The details shown, and the chip serial, already belong to the refused entry, so they do not
  // tell whether a configuration is chosen. SelectedConfig does.
  EXPECT_EQ(f.view.ImageName, "missing");
  EXPECT_EQ(s().SelectedChipSerial, "KLUSB");
  NewButtonClick(s());
  ASSERT_EQ(f.view.Boxes.size(), 2u);
  EXPECT_EQ(f.view.Boxes[1].text, "Valid configuration not chosen");
}

TEST_F(SelConfigTest, LiteIsChosenWithoutLookingForAnImage) {
  // List entry 2 is table row 3, whose image file is missing too, yet no message appears.
  SelConfigSelect(s(), 2);
  EXPECT_TRUE(f.view.Boxes.empty());
  EXPECT_EQ(s().SelectedConfig, 3);
  EXPECT_EQ(f.view.HWType, "Lite");
  EXPECT_EQ(s().SelectedChipSerial, "KLLITE");
}

TEST_F(SelConfigTest, EntryOutsideTheListChangesNothing) {
  SelConfigSelect(s(), 0);
  // The list has entries 0 to 2, so 3 is just past the end and -1 just before the start. Both
  // leave the earlier choice in force.
  SelConfigSelect(s(), 3);
  SelConfigSelect(s(), -1);
  EXPECT_EQ(s().SelectedConfig, 1);
  EXPECT_EQ(f.view.ImageName, "kelpa12");
}

}  // namespace
