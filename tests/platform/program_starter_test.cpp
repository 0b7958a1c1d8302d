// The program start of the Linux backends.
#ifndef _WIN32
#include "platform/linux/program_starter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

class ProgramStarterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("starter_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Waits for the file a started program writes, at most a few seconds.
  std::string WaitForFile(const fs::path& p) {
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(p);
      std::stringstream text;
      text << in.rdbuf();
      if (text.str().find("end") != std::string::npos) return text.str();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }

  fs::path dir;
  ProgramStarter starter;
};

TEST_F(ProgramStarterTest, MissingProgramIsReported) {
  EXPECT_FALSE(starter.Start((dir / "absent").string()));
  EXPECT_TRUE(starter.Children().empty());
}

// The program runs alone: no arguments, none of our open files, and told
// to put its windows on the accessibility bus.
TEST_F(ProgramStarterTest, StartsTheProgramBareWithAccessibilityOn) {
  int fd = ::open((dir / "held").c_str(), O_CREAT | O_WRONLY, 0600);  // not close-on-exec
  ASSERT_GE(fd, 3);
  const fs::path out = dir / "out";
  const fs::path script = dir / "tool";
  std::ofstream(script) << "#!/bin/sh\n"
                        << "{ echo \"args $#\"; echo \"qt $QT_LINUX_ACCESSIBILITY_ALWAYS_ON\"\n"
                        << "  if [ -e /proc/self/fd/" << fd
                        << " ]; then echo fd open; else echo fd closed; fi\n"
                        << "  echo end; } > " << out << "\n";
  fs::permissions(script, fs::perms::owner_all);
  ASSERT_TRUE(starter.Start(script.string()));
  const std::string text = WaitForFile(out);
  ::close(fd);
  EXPECT_NE(text.find("args 0"), std::string::npos) << text;
  EXPECT_NE(text.find("qt 1"), std::string::npos) << text;
  EXPECT_NE(text.find("fd closed"), std::string::npos) << text;
  for (int i = 0; i < 500 && !starter.Children().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(starter.Children().empty());
}

// A child that ends is collected without the station asking: nothing else
// is started after it and nothing looks for windows, as after a board's
// flash tool has closed. A child left uncollected stays a defunct process
// ("Z" in /proc) until its parent waits for it.
TEST_F(ProgramStarterTest, EndedProgramIsCollectedWithoutBeingAsked) {
  // The program waits for the test's word before it ends, so the test can
  // see it listed first however quickly the machine runs it.
  const fs::path go = dir / "go";
  const fs::path script = dir / "quick";
  std::ofstream(script) << "#!/bin/sh\n"
                        << "while [ ! -e " << go << " ]; do sleep 0.01; done\n"
                        << "exit 0\n";
  fs::permissions(script, fs::perms::owner_all);
  ASSERT_TRUE(starter.Start(script.string()));
  ASSERT_EQ(starter.Children().size(), 1u);
  const pid_t child = starter.Children().front();
  std::ofstream(go) << "go\n";
  const std::string stat = "/proc/" + std::to_string(child) + "/stat";
  bool collected = false;
  for (int look = 0; look < 2000 && !collected; ++look) {
    collected = !fs::exists(stat);
    if (!collected) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(collected) << "process " << child << " left defunct";
  EXPECT_TRUE(starter.Children().empty());
}

}  // namespace
#endif  // _WIN32
