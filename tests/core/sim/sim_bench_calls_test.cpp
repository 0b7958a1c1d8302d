// The bench's own calls (sim/sim_board_api.h): settings by name, their
// refusals, inspection and the device nodes, on both kinds of bench (the
// loader test program runs these cases on the simulator library).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/sim_bench.h"

using namespace d2xx;

namespace {

// The bench is made in a member initialiser, so each test starts with its own one of the kind
// under test, and no setting, fault or added unit carries over from another test.
class SimBenchCallsTest : public ::testing::TestWithParam<BenchKind> {
 protected:
  std::unique_ptr<SimBench> bench = GetParam().Make();

  // The driver's unit list as the station reads it.
  std::vector<FT_DEVICE_LIST_INFO_NODE> List() {
    // The count goes in as the room in the array and comes back as the number of entries filled,
    // which then bounds the copy into the vector.
    FT_DEVICE_LIST_INFO_NODE list[100] = {};
    DWORD count = 100;
    EXPECT_EQ(bench->Driver().FT_GetDeviceInfoList(list, &count), FT_OK);
    return {list, list + count};
  }
};

TEST_P(SimBenchCallsTest, SettingsReachTheBoardAndItsUnits) {
  bench->Set("Values.SerialNumber", 123);
  bench->Set("Unit.ChipType", FT_DEVICE_BM);
  ASSERT_EQ(bench->AddUnit(0x0403, 0xDE50, "Kelpa", "B2", FT_DEVICE_232R), 1);
  // A number after Unit picks the unit by the index AddUnit returned, here 1. Without a number, as
  // in Unit.ChipType above, the setting reaches unit 0.
  bench->Set("Unit1.OpenElsewhere", 1);
  EXPECT_EQ(bench->Report().BoardSerialNumber, 123);
  const auto list = List();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Type, FT_DEVICE_BM);
  EXPECT_EQ(list[0].Flags, 0u);
  // The ID holds the vendor in its upper 16 bits and the product in its lower 16: 0x0403 and
  // 0xDE50 give 0x0403DE50.
  EXPECT_EQ(list[1].ID, 0x0403DE50u);
  EXPECT_STREQ(list[1].SerialNumber, "B2");
  EXPECT_EQ(list[1].Flags, FT_FLAGS_OPENED);
  // A unit added to the bus has no simulated board behind it; the board stays with unit 0.
  EXPECT_EQ(bench->Report(1).HasBoard, 0);
}

TEST_P(SimBenchCallsTest, UnknownSettingsAndValuesOutOfRangeAreRefused) {
  struct Case {
    const char* name;
    int64_t value;
  };
  // The names fail in different parts: an unknown group, an unknown member, a missing unit, a unit
  // number that is no number, and a prefix with nothing after it. The values fail at the edges:
  // 0x10000 needs 17 bits, and 1 << 31 is one more than an int32_t can hold.
  const Case refused[] = {
      {"Faults.Nope", 1},
      {"Nope", 1},
      {"Unit.Nope", 1},
      {"Unit7.Hung", 1},  // no unit 7
      {"Unitx.Hung", 1},
      {"Unit.", 1},
      {"Faults.Silent", 2},
      {"Faults.Echo", 4},
      {"Unit.WriteChunk", -1},
      {"Values.Checksum", int64_t{1} << 31},
      {"Faults.UnknownCode", 0x10000},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(bench->SetValue(c.name, c.value), -1) << c.name << "=" << c.value;
  }
  EXPECT_EQ(bench->SetValue(nullptr, 0), -1);
  // Negative numbers are not refused as such: the checksum takes -2, while WriteChunk above
  // refuses -1. The range belongs to the setting.
  EXPECT_EQ(bench->SetValue("Values.Checksum", -2), 0);
  EXPECT_EQ(bench->SetValue("Unit0.Hung", 1), 0);
}

TEST_P(SimBenchCallsTest, ConfigureTakesAllItemsOrNone) {
  char error[128] = "unchanged";
  EXPECT_EQ(bench->Configure("Values.SerialNumber=42, Faults.Nope=1", error, sizeof error), -1);
  EXPECT_STREQ(error, "unknown setting Faults.Nope");
  // The serial number still reads -1, its value on a fresh bench. Applying items while parsing
  // would have left 42 here, because the bad item comes second.
  EXPECT_EQ(bench->Report().BoardSerialNumber, -1);  // the good item was not made either

  EXPECT_EQ(bench->Configure("Faults.Silent", error, sizeof error), -1);
  EXPECT_STREQ(error, "setting Faults.Silent has no value");
  EXPECT_EQ(bench->Configure("Faults.Silent=yes", error, sizeof error), -1);
  EXPECT_STREQ(error, "Faults.Silent cannot be yes");
  char small[8];
  EXPECT_EQ(bench->Configure("Faults.Silent=", small, sizeof small), -1);
  // Eight bytes leave room for seven characters and the terminator, and "Faults." is exactly
  // seven.
  EXPECT_STREQ(small, "Faults.");  // cut to the room given

  // Space, semicolon, tab and comma all separate items, and a leading or trailing separator adds
  // no empty item. Values may be hexadecimal or negative: 0x2A is read as 42.
  EXPECT_EQ(bench->Configure(" Values.SerialNumber=0x2A;Unit.ChipType=0\tValues.Switches=-1,",
                             error, sizeof error),
            0);
  EXPECT_STREQ(error, "");
  EXPECT_EQ(bench->Report().BoardSerialNumber, 42);
  EXPECT_EQ(List()[0].Type, FT_DEVICE_BM);
  // With nothing to report, the error buffer may be null with no room.
  EXPECT_EQ(bench->Configure("", nullptr, 0), 0);
}

TEST_P(SimBenchCallsTest, CallsRefuseWhatTheyCannotDo) {
  SimBoardReport report{};
  // The caller states the size of its report structure before the call, and one byte too few is
  // refused. The size is put right below so that the next refusals come from the unit index alone.
  report.Size = sizeof report - 1;
  EXPECT_EQ(bench->Inspect(0, &report), -1);
  report.Size = sizeof report;
  EXPECT_EQ(bench->Inspect(1, &report), -1);
  EXPECT_EQ(bench->Inspect(-1, &report), -1);
  EXPECT_EQ(bench->Inspect(0, nullptr), -1);
  EXPECT_EQ(bench->FailNext("FT_Nope", FT_IO_ERROR, 1, 0), -1);
  EXPECT_EQ(bench->FailNext("FT_Open", FT_IO_ERROR, -1, 0), -1);
  EXPECT_EQ(bench->Unplug(1, -1), -1);
  EXPECT_EQ(bench->Plug(-1), -1);
  EXPECT_EQ(bench->Sleep(-1), -1);
  EXPECT_EQ(bench->Advance(-1), -1);
  EXPECT_EQ(bench->SendBytes(nullptr, 3), -1);
  // A null buffer is accepted here although room for 10 is claimed, since there are no frames to
  // copy.
  EXPECT_EQ(bench->Received(0, nullptr, 10), 0);  // nothing received yet
}

TEST_P(SimBenchCallsTest, InjectedFaultsAnswerByTheDriversCallName) {
  FT_HANDLE handle = nullptr;
  // The last two arguments are how many calls fail and how many pass first. With 1 and 1, the
  // first open works and the second fails.
  ASSERT_EQ(bench->FailNext("FT_Open", FT_DEVICE_NOT_FOUND, 1, 1), 0);
  ASSERT_EQ(bench->Driver().FT_Open(0, &handle), FT_OK);  // the one let through
  EXPECT_EQ(bench->Driver().FT_Close(handle), FT_OK);
  EXPECT_EQ(bench->Driver().FT_Open(0, &handle), FT_DEVICE_NOT_FOUND);
  // Five failures are queued and then cleared before any open uses them, so the open that follows
  // has to succeed.
  ASSERT_EQ(bench->FailNext("FT_Open", FT_IO_ERROR, 5, 0), 0);
  ASSERT_EQ(bench->ClearFaults(), 0);
  EXPECT_EQ(bench->Driver().FT_Open(0, &handle), FT_OK);
  // The count takes in the injected failure too: one open let through, one failed, one after the
  // clearing.
  EXPECT_EQ(bench->Report().Calls[static_cast<int>(FtCall::Open)], 3);
  EXPECT_EQ(bench->Driver().FT_Close(handle), FT_OK);
}

TEST_P(SimBenchCallsTest, BoardSendsAndItsTimeMoves) {
  ASSERT_EQ(bench->SendFrame(0xE190, 7), 0);
  const uint8_t raw[3] = {1, 2, 3};
  ASSERT_EQ(bench->SendBytes(raw, sizeof raw), 0);
  // Two idle bytes go out ahead of the 6-byte frame, while raw bytes go as they are, which makes
  // 11.
  EXPECT_EQ(bench->Report().BytesToHost, 2u + 6u + 3u);  // idle bytes, frame, raw bytes
  ASSERT_EQ(bench->Sleep(500), 0);
  ASSERT_EQ(bench->Advance(20), 0);
  // Sleep and Advance move the same clock: 500 + 20 = 520.
  EXPECT_EQ(bench->Report().NowMs, 520);
}

TEST_P(SimBenchCallsTest, DeviceNodesFollowTheUnits) {
  DeviceNodes& nodes = bench->Nodes();
  EXPECT_EQ(nodes.Find(0x0403, 0xDE50), NodeFind::NotFound);
  // The successful Find also selects the node that IsDisabled, Enable and Restart work on, so it
  // has to come before them.
  EXPECT_EQ(nodes.Find(0x0403, 0x6001), NodeFind::Matched);
  EXPECT_FALSE(nodes.IsDisabled());
  bench->Set("Unit.Disabled", 1);
  EXPECT_TRUE(nodes.IsDisabled());
  // A disabled unit drops out of the driver's list, yet its node stays selected and can be enabled
  // again.
  EXPECT_TRUE(List().empty());
  nodes.Enable();
  EXPECT_FALSE(nodes.IsDisabled());
  EXPECT_EQ(bench->Report().NodeEnables, 1);
  bench->Set("Unit.DescriptorFailure", 1);
  EXPECT_EQ(nodes.Find(0x0403, 0x6001), NodeFind::DescriptorFailure);
  nodes.Restart();  // heals the descriptor failure
  EXPECT_EQ(bench->Report().NodeRestarts, 1);
  EXPECT_EQ(nodes.Find(0x0403, 0x6001), NodeFind::Matched);
}

TEST_P(SimBenchCallsTest, ResetGivesAFreshBench) {
  bench->Set("Unit.ChipType", FT_DEVICE_BM);
  bench->Set("Values.SerialNumber", 9);
  // The bench is changed in several ways before the reset: chip type, board value, an extra unit,
  // and the first unit off the bus. The checks below look for each of them to be undone.
  ASSERT_EQ(bench->AddUnit(0x0403, 0xDE50, "Kelpa", "", FT_DEVICE_232R), 1);
  ASSERT_EQ(bench->Unplug(0, -1), 0);
  ASSERT_EQ(bench->Reset(), 0);
  const SimBoardReport r = bench->Report();
  EXPECT_EQ(r.VendorId, 0x0403);
  EXPECT_EQ(r.ProductId, 0x6001);
  EXPECT_STREQ(r.Description, "USB Serial");
  EXPECT_EQ(r.ChipType, FT_DEVICE_232R);
  EXPECT_EQ(r.OnBus, 1);
  EXPECT_EQ(r.BoardSerialNumber, -1);
  SimBoardReport second{};
  // The size is filled in so that the refusal can only come from unit 1 being gone.
  second.Size = sizeof second;
  EXPECT_EQ(bench->Inspect(1, &second), -1);
  EXPECT_EQ(List().size(), 1u);
}

INSTANTIATE_BENCH_SUITE(SimBenchCallsTest);

}  // namespace
