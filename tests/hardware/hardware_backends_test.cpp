#include "app/hardware_backends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d2xx_loader/d2xx_library.h"
#include "platform/linux/libftdi_driver.h"
#include "platform/linux/sysfs_device_nodes.h"

namespace {

struct Choosing : ::testing::Test {
  std::unique_ptr<HardwareBackends> Make(const HardwareChoice& choice) {
    return MakeHardwareBackends([this](const std::string& line) { log.push_back(line); }, &why,
                                choice);
  }
  std::vector<std::string> log;
  std::string why;
};

TEST_F(Choosing, VendorLibraryIsTakenWhenItLoads) {
  HardwareChoice choice;
  choice.vendorLibrary = STATION_FAKE_D2XX_LIBRARY;
  auto backends = Make(choice);
  ASSERT_NE(backends, nullptr);
  EXPECT_NE(dynamic_cast<D2xxLibrary*>(backends->ftDriver.get()), nullptr);
  EXPECT_EQ(why, std::string("FTDI driver: vendor's D2XX library ") + STATION_FAKE_D2XX_LIBRARY);
  EXPECT_EQ(log, std::vector<std::string>{why});
  EXPECT_NE(dynamic_cast<SysfsDeviceNodes*>(backends->deviceNodes.get()), nullptr);
}

TEST_F(Choosing, LibftdiStandsInAndTheReasonIsGiven) {
  struct Case {
    std::string library;
    bool tryVendor;
    std::string reason;
  };
  const Case cases[] = {
      {"libno-such-d2xx.so", true, "D2XX library libno-such-d2xx.so not loaded: "},
      {STATION_PARTIAL_D2XX_LIBRARY, true, " lacks FT_EE_Program"},
      {STATION_FAKE_D2XX_LIBRARY, false, "vendor's D2XX library not tried"},
  };
  for (const Case& c : cases) {
    HardwareChoice choice;
    choice.vendorLibrary = c.library;
    choice.tryVendorLibrary = c.tryVendor;
    auto backends = Make(choice);
    ASSERT_NE(backends, nullptr);
    EXPECT_NE(dynamic_cast<LibftdiDriver*>(backends->ftDriver.get()), nullptr) << c.library;
    EXPECT_EQ(why.rfind("FTDI driver: libftdi1 (", 0), 0u) << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

TEST_F(Choosing, DeviceNodesLookWhereToldAndLogThroughTheSameLine) {
  HardwareChoice choice;
  choice.tryVendorLibrary = false;
  choice.sysRoot = "/nonexistent-sys";
  auto backends = Make(choice);
  ASSERT_NE(backends, nullptr);
  log.clear();
  EXPECT_EQ(backends->deviceNodes->Find(0x0403, 0xDE50), NodeFind::NotFound);
  EXPECT_EQ(log, std::vector<std::string>{
                     "USB: Failed to create device list, <No such file or directory>"});
}

}  // namespace
