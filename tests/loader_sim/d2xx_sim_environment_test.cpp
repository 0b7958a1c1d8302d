// The simulator library's first bench takes its settings from
// D2XX_SIM_BOARD (ctest sets "Unit.ChipType=0,Values.SerialNumber=0x1234"
// for this program); SimBoard_Reset goes back to the plain bench.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "loaded_library.h"
#include "platform/d2xx_loader/d2xx_library.h"
#include "sim/sim_board_api.h"

using namespace d2xx;

namespace {

// ASSERT macros cannot be used in a function that returns a value, so a failed call is recorded
// with EXPECT and the type of the zeroed first entry is returned.
FT_DEVICE FirstUnitType(FtDriver& driver) {
  FT_DEVICE_LIST_INFO_NODE list[100] = {};
  DWORD count = 100;
  EXPECT_EQ(driver.FT_GetDeviceInfoList(list, &count), FT_OK);
  EXPECT_EQ(count, 1u);
  return list[0].Type;
}

TEST(D2xxSimEnvironmentTest, FirstBenchTakesTheSettingsAndResetDropsThem) {
  const char* settings = std::getenv("D2XX_SIM_BOARD");
  ASSERT_NE(settings, nullptr) << "run through ctest, which sets D2XX_SIM_BOARD";
  std::string why;
  auto driver = D2xxLibrary::Load(STATION_D2XX_SIM_LIBRARY, &why);
  ASSERT_NE(driver, nullptr) << why;
  // This must follow Load, because a library not yet in the process is not found. Both handles
  // reach the same library, so inspect and reset act on the bench that the driver calls see.
  void* self = OpenLoadedLibrary(STATION_D2XX_SIM_LIBRARY);
  ASSERT_NE(self, nullptr);
  auto inspect = reinterpret_cast<sim_board_fn::Inspect>(LibrarySymbol(self, "SimBoard_Inspect"));
  auto reset = reinterpret_cast<sim_board_fn::Reset>(LibrarySymbol(self, "SimBoard_Reset"));
  ASSERT_NE(inspect, nullptr);
  ASSERT_NE(reset, nullptr);

  EXPECT_EQ(FirstUnitType(*driver), FT_DEVICE_BM);
  SimBoardReport report{};
  report.Size = sizeof report;
  ASSERT_EQ(inspect(0, &report), 0);
  // The settings from the environment show in both places: chip type 0 as FT_DEVICE_BM, the serial
  // number as 0x1234.
  EXPECT_EQ(report.BoardSerialNumber, 0x1234);

  ASSERT_EQ(reset(), 0);
  // The driver loaded before the reset stays in use and sees the plain bench at once.
  EXPECT_EQ(FirstUnitType(*driver), FT_DEVICE_232R);
  ASSERT_EQ(inspect(0, &report), 0);
  EXPECT_EQ(report.BoardSerialNumber, -1);
  CloseLoadedLibrary(self);
}

}  // namespace
