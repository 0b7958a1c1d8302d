/*
 * Runs the station's start-up, FormCreate, against a temporary directory and fake registry, shared
 * memory and window, then checks what it left in each. The fixture writes a valid pair of files
 * first, and a test changes files, arguments or fakes before it calls Start, because start-up
 * reads them during that call. An empty result means the station is ready; otherwise the failure
 * carries the message, its caption and the exit code. Later steps such as the segment state and
 * the Advanced button act on the station that Start left behind.
 */
#include "sequence/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sequence/engine.h"
#include "support/station_fixture.h"
#include "support/temp_dir.h"

namespace {

// The first line is a heading, so this gives two parts.
constexpr const char* kConfig =
    "Part Number,Hardware,Firmware,Chip Serial\n"
    "DN-12,12V,kelpa12,KL12\n"
    "DN-LITE,Lite,kelpalite,KLLITE\n";
constexpr const char* kSerials = "Number,Date,Part\n000041,03/01/26,DN-12\n";

// Reads four bytes lowest first, so 8c 4a 8d aa gives 0xaa8d4a8c. The top byte is cast before its
// shift because a byte promotes to a signed int, which a value of 0x80 or more would overflow at
// 24 bits. The caller must leave four bytes after the offset.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
         static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    dir.Write("Dornick.csv", kConfig);
    dir.Write("Serial.csv", kSerials);
    // Only the directory part matters here: no file named station is written.
    args.ProgramPath = dir.File("station");
  }

  // Builds a new station on each call but keeps the fixture's platform and view, so fakes set up
  // beforehand take effect.
  std::optional<StartupFailure> Start() {
    f.station = std::make_unique<Station>(f.platform, f.view);
    return FormCreate(*f.station, args);
  }
  Station& s() { return *f.station; }
  // Throws if no segment of that name was created, so call it only after Start.
  std::vector<uint8_t>& Segment() { return *f.sharedMemory.Segments.at(kSegmentName); }

  // Declared first and so destroyed last: the directory outlives the station held in the fixture.
  TempDir dir;
  StationFixture f;
  StartupArguments args;
};

TEST_F(StartupTest, PreparesTheStationFromTheProgramsDirectory) {
  // A leftover caption, to show that start-up replaces it.
  f.view.SerNoCaption = "123456";
  ASSERT_FALSE(Start());
  EXPECT_FALSE(s().Diag.DiagLogEnabled);
  EXPECT_EQ(s().ConfigFilePath, dir.Path() + "/Dornick.csv");
  EXPECT_EQ(s().SerialFilePath, dir.Path() + "/Serial.csv");
  // One more than the two parts, which are numbered from 1; index 0 stands for no choice.
  EXPECT_EQ(s().ConfigCount, 3);
  EXPECT_EQ(f.view.ConfigList, (std::vector<std::string>{"DN-12", "DN-LITE"}));
  EXPECT_EQ(s().SelectedConfig, 0);
  // The window: shown compact, placed.
  EXPECT_EQ(f.view.Height, 312);
  EXPECT_EQ(f.view.Left, 192);
  EXPECT_EQ(f.view.Top, 0);
  EXPECT_EQ(f.view.SerNoCaption, "Auto");
  EXPECT_EQ(f.view.SerNoColor, colors::MoneyGreen);
  EXPECT_EQ(f.view.SerNoHint, "Serial number for next card");
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[0]);
  EXPECT_EQ(s().LastStage, &NewBoardSequence[12]);
  EXPECT_EQ(f.view.Comment, "Start the programming && test of a New Dornick Board");
  // The USB chip flag for Windows.
  const auto& flag = f.registry.MachineKeys.at(kUsbFlagsKey).at(kUsbFlagsValue);
  EXPECT_EQ(flag.data, std::string(1, '\x01'));
  // The segment: marker only, state untouched.
  EXPECT_EQ(Segment().size(), kSegmentSize);
  EXPECT_EQ(WordAt(Segment(), kSegmentMarkerOffset), 0xaa8d4a8cu);
  // Checks the byte order in memory directly, without relying on WordAt.
  EXPECT_EQ(Segment()[kSegmentMarkerOffset], 0x8c);
  EXPECT_EQ(WordAt(Segment(), kSegmentStateOffset), 0u);
  s().SetSegmentState(3);
  EXPECT_EQ(WordAt(Segment(), kSegmentStateOffset), 3u);
}

TEST_F(StartupTest, FirstParameterNamesTheDataDirectory) {
  dir.Write("line2/Dornick.csv", "Part,Hw,Fw,Serial\nL2,USB,fw,S\n");
  dir.Write("line2/Serial.csv", kSerials);
  // The relative name is resolved against the program's directory. That directory has its own
  // valid files too, so a list of L2 alone shows they were not read.
  args.Positional = {"line2", "log"};
  ASSERT_FALSE(Start());
  EXPECT_EQ(s().ConfigFilePath, dir.Path() + "/line2/Dornick.csv");
  EXPECT_EQ(f.view.ConfigList, (std::vector<std::string>{"L2"}));
  EXPECT_EQ(s().ProductConfigs[1].FirmwarePath, dir.Path() + "/line2/fw.a37");
}

TEST_F(StartupTest, UsbFlagsRefusedDoesNotStopStartUp) {
  f.registry.FailWrites = true;
  EXPECT_FALSE(Start());
  EXPECT_EQ(s().ConfigCount, 3);
}

// The last two fields are the expected results. Without the key, valueExists has no effect.
struct RegistryCase {
  const char* name;
  bool keyExists;
  bool valueExists;
  bool valueIsString;
  std::string stored;
  std::string lastSerNo;
  std::string lastSerialNumber;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const RegistryCase& c, std::ostream* os) { *os << c.name; }

class StartupRegistryTest : public StartupTest,
                            public ::testing::WithParamInterface<RegistryCase> {};

TEST_P(StartupRegistryTest, LastSerialNumberFromTheRegistry) {
  const RegistryCase& c = GetParam();
  if (c.keyExists) {
    auto& key = f.registry.UserKeys[kStationKey];
    // An unrelated value, so that ValueMissing tests a key that is present but lacks the number.
    key["Other"] = {true, "x"};
    if (c.valueExists) key[kSerialNumberValue] = {c.valueIsString, c.stored};
  }
  ASSERT_FALSE(Start());
  EXPECT_EQ(f.view.LastSerNo, c.lastSerNo);
  EXPECT_EQ(s().LastSerialNumber, c.lastSerialNumber);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StartupRegistryTest,
    ::testing::Values(RegistryCase{"KeyMissing", false, false, true, "", "None", "123456"},
                      RegistryCase{"ValueStored", true, true, true, "000124", "000124", "000124"},
                      RegistryCase{"ValueMissing", true, false, true, "", "", ""},
                      // A value of another type counts as missing and start-up goes on.
                      RegistryCase{"ValueNotAString", true, true, false, "\x7c\x00\x00\x00", "",
                                   ""}),
    [](const ::testing::TestParamInfo<RegistryCase>& info) {
      return std::string(info.param.name);
    });

struct MissingFileCase {
  const char* name;
  bool config;
  bool serial;
  const char* missing;
};

class StartupMissingFileTest : public StartupTest,
                               public ::testing::WithParamInterface<MissingFileCase> {};

TEST_P(StartupMissingFileTest, NamesTheMissingFileAndEndsWithOne) {
  // A separate directory, since the fixture's own already holds both files.
  TempDir empty;
  if (GetParam().config) empty.Write("Dornick.csv", kConfig);
  if (GetParam().serial) empty.Write("Serial.csv", kSerials);
  args.ProgramPath = empty.File("station");
  auto failure = Start();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Text, "File: " + empty.File(GetParam().missing) + " not found");
  EXPECT_EQ(failure->Caption, "Format Error");
  EXPECT_EQ(failure->ExitCode, 1);
}

// With both files absent the serial file is the one named, so it is checked ahead of the
// configuration.
INSTANTIATE_TEST_SUITE_P(Files, StartupMissingFileTest,
                         ::testing::Values(MissingFileCase{"Both", false, false, "Serial.csv"},
                                           MissingFileCase{"SerialOnly", true, false, "Serial.csv"},
                                           MissingFileCase{"ConfigOnly", false, true,
                                                           "Dornick.csv"}),
                         [](const ::testing::TestParamInfo<MissingFileCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(StartupTest, MalformedConfigurationEndsWithOne) {
  dir.Write("Dornick.csv", "Part,Hw,Fw,Serial\nA,12V,a\nB,USB,b,SB\n");
  auto failure = Start();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Text, "Error in Line 1, Part A");
  EXPECT_EQ(failure->Caption, "Format Error");
  EXPECT_EQ(failure->ExitCode, 1);
}

TEST_F(StartupTest, SegmentNotCreatedEndsWithZero) {
  f.sharedMemory.FailCreate = true;
  auto failure = Start();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Text, "Failed to create shared segment");
  EXPECT_EQ(failure->Caption, "Error");
  EXPECT_EQ(failure->ExitCode, 0);
}

TEST_F(StartupTest, SegmentNotMappableEndsWithZeroAndWritesNoMarker) {
  f.sharedMemory.FailMap = true;
  auto failure = Start();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Text, "Failed to create shared segment");
  EXPECT_EQ(failure->ExitCode, 0);
  // The segment itself was created, only not mapped, so its bytes can still be read here.
  EXPECT_EQ(WordAt(Segment(), kSegmentMarkerOffset), 0u);
  EXPECT_EQ(s().SharedSegmentMap, nullptr);
  s().SetSegmentState(3);  // harmless without a segment
  EXPECT_EQ(WordAt(Segment(), kSegmentStateOffset), 0u);
}

TEST_F(StartupTest, SecondStationOpensTheExistingSegmentAndMarksItAgain) {
  ASSERT_FALSE(Start());
  s().SetSegmentState(3);
  // Damages one marker byte, so the full word found later must have been written by the second
  // start.
  Segment()[kSegmentMarkerOffset] = 0;
  Segment()[100] = 0x5a;  // another process's data stays
  StationFixture second;
  // Both stations now see the same segments, as two processes on one machine would.
  second.platform.sharedMemory = &f.sharedMemory;
  Station other(second.platform, second.view);
  ASSERT_FALSE(FormCreate(other, args));
  EXPECT_EQ(f.sharedMemory.Segments.size(), 1u);
  EXPECT_EQ(WordAt(Segment(), kSegmentMarkerOffset), 0xaa8d4a8cu);
  EXPECT_EQ(WordAt(Segment(), kSegmentStateOffset), 3u);
  EXPECT_EQ(Segment()[100], 0x5a);
}

TEST_F(StartupTest, NarrowScreenPlacesTheWindowLeftOfTheEdge) {
  f.view.Screen = 600;
  ASSERT_FALSE(Start());
  // The position may go negative; it is not held at 0.
  EXPECT_EQ(f.view.Left, -20);
}

TEST_F(StartupTest, AdvancedTogglesBetweenCompactAndFull) {
  ASSERT_FALSE(Start());
  EngineerButtonClick(s());
  EXPECT_EQ(f.view.Height, 400);
  EngineerButtonClick(s());
  EXPECT_EQ(f.view.Height, 312);
  // Any height other than the full one expands.
  f.view.Height = 350;
  // The choice follows the current height, not a remembered state: 350 is not 400, so the window
  // expands.
  EngineerButtonClick(s());
  EXPECT_EQ(f.view.Height, 400);
}

}  // namespace
