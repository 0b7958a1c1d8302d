// The fixture's slot policy: a platform service the test did not set makes
// the test fail with the service's name, not crash on a null slot.
#include "support/station_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

#include "flashtool/flash_tool_stages.h"

using ::testing::HasSubstr;

// The interceptor collects the failures raised by this thread while it is in scope, so the stage's
// expected failure does not fail this test.
TEST(StationFixtureTest, StageUsingAServiceTheTestDidNotSetFailsNamingIt) {
  StationFixture f;
  Station& s = f.MakeWith(/*is12V=*/false);
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    StartFlashTool(s);
  }
  // Must be fatal: asking for result 0 of an empty array aborts the whole test program.
  ASSERT_GT(failures.size(), 0);
  EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
  EXPECT_THAT(failures.GetTestPartResult(0).message(),
              HasSubstr("WindowAutomation::EnumTopLevel, but the test gave it no "
                        "WindowAutomation (platform.windows)"));
}

TEST(StationFixtureTest, EveryServiceTheTestDidNotSetIsNamed) {
  StationFixture f;
  Station& s = f.Make();
  struct Case {
    std::function<void()> use;
    const char* named;
  };
  const Case cases[] = {
      {[&] { s.platform.iniFiles->ReadString("a.ini", "s", "k", ""); }, "platform.iniFiles"},
      {[&] { s.platform.exclusiveFiles->OpenExclusive("Serial.csv"); }, "platform.exclusiveFiles"},
      {[&] { s.platform.windows->StartProgram("tool"); }, "platform.windows"},
  };
  // EXPECT_NONFATAL_FAILURE accepts exactly one non-fatal failure containing the text, so each
  // lambda makes a single service call and has to survive it. The lambdas hold s by reference and
  // run while the fixture is alive.
  for (const Case& c : cases) {
    EXPECT_NONFATAL_FAILURE(c.use(), c.named);
  }
}
