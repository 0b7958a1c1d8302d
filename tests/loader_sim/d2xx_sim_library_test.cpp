// The simulator library as the loader sees it: it has every driver call
// and every bench call, nothing of the simulator inside leaks out, and
// handles go through the loader as the library gave them.
#include <gtest/gtest.h>

#include <string>

#include "loaded_library.h"
#include "platform/d2xx_loader/d2xx_library.h"
#include "sim/sim_board_api.h"

using namespace d2xx;

namespace {

class D2xxSimLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why = "unchanged";
    driver_ = D2xxLibrary::Load(STATION_D2XX_SIM_LIBRARY, &why);
    ASSERT_NE(driver_, nullptr) << why;
    EXPECT_EQ(why, "");
    self_ = OpenLoadedLibrary(STATION_D2XX_SIM_LIBRARY);
    ASSERT_NE(self_, nullptr);
    auto reset = reinterpret_cast<sim_board_fn::Reset>(LibrarySymbol(self_, "SimBoard_Reset"));
    ASSERT_NE(reset, nullptr);
    ASSERT_EQ(reset(), 0);
  }
  void TearDown() override {
    if (self_ != nullptr) CloseLoadedLibrary(self_);
  }

  std::unique_ptr<D2xxLibrary> driver_;
  void* self_ = nullptr;
};

TEST_F(D2xxSimLibraryTest, ExportsTheBenchCallsAndKeepsTheSimulatorPrivate) {
#define EXPECT_EXPORTED(result, name, params, args) \
  EXPECT_NE(LibrarySymbol(self_, "SimBoard_" #name), nullptr) << #name;
  SIM_BOARD_FUNCTIONS(EXPECT_EXPORTED)
#undef EXPECT_EXPORTED
  // The simulator and the core linked into the library, for example
  // FtCallName(FtCall), SimFtBus::FT_Open(int, void**),
  // SimBoardControl::Reset() and EepromLimitsFor(int).
  for (const char* inside : {"_Z10FtCallName6FtCall", "_ZN8SimFtBus7FT_OpenEiPPv",
                             "_ZN15SimBoardControl5ResetEv", "_Z15EepromLimitsFori"}) {
    EXPECT_EQ(LibrarySymbol(self_, inside), nullptr) << inside;
  }
}

TEST_F(D2xxSimLibraryTest, HandlesGoThroughTheLoaderAsTheLibraryGaveThem) {
  DWORD count = 0;
  ASSERT_EQ(driver_->FT_CreateDeviceInfoList(&count), FT_OK);
  ASSERT_EQ(count, 1u);
  FT_DEVICE_LIST_INFO_NODE list[100] = {};
  count = 100;
  ASSERT_EQ(driver_->FT_GetDeviceInfoList(list, &count), FT_OK);
  EXPECT_EQ(list[0].ID, 0x04036001u);
  EXPECT_STREQ(list[0].Description, "USB Serial");
  EXPECT_EQ(list[0].Type, FT_DEVICE_232R);

  FT_HANDLE handle = nullptr;
  ASSERT_EQ(driver_->FT_Open(0, &handle), FT_OK);
  ASSERT_NE(handle, nullptr);
  FT_HANDLE second = nullptr;
  EXPECT_EQ(driver_->FT_Open(0, &second), FT_DEVICE_NOT_OPENED);  // one opener
  FT_DEVICE type = 99;
  DWORD id = 0;
  char serial[16] = "x";
  char description[64] = {};
  ASSERT_EQ(driver_->FT_GetDeviceInfo(handle, &type, &id, serial, description, nullptr), FT_OK);
  EXPECT_EQ(type, FT_DEVICE_232R);
  EXPECT_EQ(id, 0x04036001u);
  EXPECT_STREQ(serial, "");
  EXPECT_STREQ(description, "USB Serial");
  EXPECT_EQ(driver_->FT_Close(handle), FT_OK);
  EXPECT_EQ(driver_->FT_Close(handle), FT_INVALID_HANDLE);
  int local = 0;
  EXPECT_EQ(driver_->FT_Close(&local), FT_INVALID_HANDLE);  // never given out
  EXPECT_EQ(driver_->FT_Purge(nullptr, FT_PURGE_RX), FT_INVALID_HANDLE);
}

}  // namespace
