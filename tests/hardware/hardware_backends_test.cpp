/*
 * Checks which FTDI driver the hardware backends end up with and how that choice is reported. A
 * test fills in a HardwareChoice, builds the backends through the fixture, and finds the driver
 * taken by casting it to the expected class. The reason arrives twice, in the string handed in and
 * as a line through the log callback, and several tests require the two to agree. The last test
 * follows the same callback into the device node lookup.
 */
#include "app/hardware_backends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d2xx_loader/d2xx_library.h"
#include "platform/linux/libftdi_driver.h"
#include "platform/linux/sysfs_device_nodes.h"

namespace {

// GoogleTest makes a new fixture for each test, so the log and the reason start empty. The
// callback captures this fixture and can be called after Make returns, so the backends must not
// outlive it; the tests keep them in locals.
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
  // Exactly one line is logged, with the same text as the reason.
  EXPECT_EQ(log, std::vector<std::string>{why});
  EXPECT_NE(dynamic_cast<SysfsDeviceNodes*>(backends->deviceNodes.get()), nullptr);
}

// The simulator library stands where the vendor's library would: the
// station takes it as the vendor's driver and reaches the simulated board.
TEST_F(Choosing, SimulatorLibraryIsTakenAsTheVendorLibrary) {
  HardwareChoice choice;
  choice.vendorLibrary = STATION_D2XX_SIM_LIBRARY;
  auto backends = Make(choice);
  ASSERT_NE(backends, nullptr);
  ASSERT_NE(dynamic_cast<D2xxLibrary*>(backends->ftDriver.get()), nullptr);
  EXPECT_EQ(why, std::string("FTDI driver: vendor's D2XX library ") + STATION_D2XX_SIM_LIBRARY);
  EXPECT_EQ(log, std::vector<std::string>{why});
  d2xx::DWORD count = 0;
  ASSERT_EQ(backends->ftDriver->FT_CreateDeviceInfoList(&count), d2xx::FT_OK);
  ASSERT_EQ(count, 1u);
  d2xx::FT_DEVICE_LIST_INFO_NODE list[100] = {};
  // Going in, the count is the room in the array; the list must have been created by the call
  // before.
  count = 100;
  ASSERT_EQ(backends->ftDriver->FT_GetDeviceInfoList(list, &count), d2xx::FT_OK);
  EXPECT_EQ(list[0].ID, 0x04036001u);  // the simulated board's unprogrammed chip
  EXPECT_STREQ(list[0].Description, "USB Serial");
}

// A library path that names no file: libftdi1 is the driver, and the one
// line says so with the system loader's reason.
TEST_F(Choosing, MissingLibraryFileFallsBackToLibftdiWithItsLine) {
  HardwareChoice choice;
  choice.vendorLibrary = "/nonexistent-d2xx/libftd2xx.so";
  auto backends = Make(choice);
  ASSERT_NE(backends, nullptr);
  auto* libftdi = dynamic_cast<LibftdiDriver*>(backends->ftDriver.get());
  // Must stop the test on failure, because the pointer is dereferenced below.
  ASSERT_NE(libftdi, nullptr);
  // Matched in full, so the test also depends on the system loader's own wording.
  std::string expected =
      "FTDI driver: libftdi1 (D2XX library /nonexistent-d2xx/libftd2xx.so not loaded: "
      "/nonexistent-d2xx/libftd2xx.so: cannot open shared object file: No such file or "
      "directory)";
  // Where libusb cannot start (no USB at all), the line adds why.
  if (!libftdi->Started()) expected += "; " + libftdi->StartError();
  EXPECT_EQ(why, expected);
  EXPECT_EQ(log, std::vector<std::string>{expected});
}

TEST_F(Choosing, LibftdiStandsInAndTheReasonIsGiven) {
  struct Case {
    std::string library;
    bool tryVendor;
    std::string reason;
  };
  // Three ways to libftdi: a library that cannot be found, one that loads but lacks a call, and
  // one that would load but is not to be tried.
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
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The reason is then looked for anywhere, since the loader's text after it may vary.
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
  // Drops the line about the driver choice, so that what remains comes from the lookup alone.
  log.clear();
  // A missing root counts as not found, and the system's error text goes to the log.
  EXPECT_EQ(backends->deviceNodes->Find(0x0403, 0xDE50), NodeFind::NotFound);
  EXPECT_EQ(log, std::vector<std::string>{
                     "USB: Failed to create device list, <No such file or directory>"});
}

}  // namespace
