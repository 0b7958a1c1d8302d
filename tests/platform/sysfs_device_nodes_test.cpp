/*
 * Runs SysfsDeviceNodes against a tree of ordinary files, so that search, status, enabling and
 * restart are checked without a real USB device. A case lays out device folders with AddDevice,
 * builds the object with Nodes() and calls Find before the other operations, because these act on
 * the device it selected. Outcomes are read from return values, from the "authorized" attribute
 * and from the messages gathered in log_.
 */
#include "platform/linux/sysfs_device_nodes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A sysfs and /dev tree in a temporary folder.
class SysfsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "sysfs-nodes-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern itself, so root_ can only be taken
    // from it after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(Devices());
    fs::create_directories(root_ / "dev");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path Devices() const { return root_ / "sys/bus/usb/devices"; }

  static void Put(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
  // Gives the content untrimmed, so "1" and "1\n" compare as different. A file that cannot be
  // opened gives an empty string.
  static std::string Get(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // A USB device folder as the kernel lays it out.
  fs::path AddDevice(const std::string& name, const std::string& vendor, const std::string& product,
                     const std::string& authorized = "1") {
    const fs::path node = Devices() / name;
    fs::create_directories(node);
    // The ids are hexadecimal text without a prefix: "de50" here is what Find is asked for as
    // 0xDE50.
    Put(node / "idVendor", vendor + "\n");
    Put(node / "idProduct", product + "\n");
    Put(node / "authorized", authorized + "\n");
    // Bus 1 and device 4 are the same for each added device. They lead to the node
    // dev/bus/usb/001/004, which the restart case creates.
    Put(node / "busnum", "1\n");
    Put(node / "devnum", "4\n");
    fs::create_directories(Devices() / (name + ":1.0"));  // its interface, no ids
    return node;
  }

  SysfsDeviceNodes Nodes() {
    // The callback keeps a pointer to this fixture, so the returned object must not be used after
    // the case ends.
    return SysfsDeviceNodes((root_ / "sys").string(), (root_ / "dev").string(),
                            [this](const std::string& line) { log_.push_back(line); });
  }

  fs::path root_;
  // Messages in the order they came; an empty list means that no failure was reported.
  std::vector<std::string> log_;
};

TEST_F(SysfsFixture, FindsTheDeviceWithBothIds) {
  AddDevice("usb1", "1d6b", "0002");
  // Same vendor as the board but another product, so a match on the vendor alone would not be
  // enough.
  AddDevice("1-1", "0403", "6001");
  const fs::path board = AddDevice("1-2", "0403", "de50");
  SysfsDeviceNodes nodes = Nodes();
  EXPECT_EQ(nodes.Find(0x0403, 0xDE50), NodeFind::Matched);
  EXPECT_EQ(nodes.NodePath(), board.string());
  EXPECT_FALSE(nodes.IsDisabled());
  // The same object can search again and match a different device.
  EXPECT_EQ(nodes.Find(0x0403, 0x6001), NodeFind::Matched);
  EXPECT_TRUE(log_.empty());
}

TEST_F(SysfsFixture, MissingDeviceIsNotFound) {
  AddDevice("usb1", "1d6b", "0002");
  AddDevice("1-1", "0403", "6001");
  SysfsDeviceNodes nodes = Nodes();
  EXPECT_EQ(nodes.Find(0x0403, 0xDE50), NodeFind::NotFound);
  EXPECT_EQ(nodes.NodePath(), "");
  // Nothing selected: the other operations do nothing.
  EXPECT_FALSE(nodes.IsDisabled());
  nodes.Enable();
  nodes.Restart();
  EXPECT_TRUE(log_.empty());
}

TEST_F(SysfsFixture, DeviceWithoutDescriptorIsTakenOnlyWhenNoneMatches) {
  // Zero ids mark the device whose descriptor could not be read.
  const fs::path broken = AddDevice("1-1", "0000", "0000");
  SysfsDeviceNodes nodes = Nodes();
  EXPECT_EQ(nodes.Find(0x0403, 0xDE50), NodeFind::DescriptorFailure);
  EXPECT_EQ(nodes.NodePath(), broken.string());

  // The broken device stays in the tree, so this search meets both and must prefer the exact
  // match, whichever folder is listed first.
  const fs::path board = AddDevice("1-2", "0403", "de50");
  EXPECT_EQ(nodes.Find(0x0403, 0xDE50), NodeFind::Matched);
  EXPECT_EQ(nodes.NodePath(), board.string());
}

TEST_F(SysfsFixture, NoDeviceTreeIsNotFoundAndLogged) {
  SysfsDeviceNodes nodes((root_ / "nowhere").string(), (root_ / "dev").string(),
                         [this](const std::string& line) { log_.push_back(line); });
  EXPECT_EQ(nodes.Find(0x0403, 0xDE50), NodeFind::NotFound);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], "USB: Failed to create device list, <No such file or directory>");
}

TEST_F(SysfsFixture, DeauthorisedDeviceIsDisabledUntilEnabled) {
  const fs::path board = AddDevice("1-2", "0403", "de50", "0");
  SysfsDeviceNodes nodes = Nodes();
  ASSERT_EQ(nodes.Find(0x0403, 0xDE50), NodeFind::Matched);
  EXPECT_TRUE(nodes.IsDisabled());
  nodes.Enable();
  // The attribute held "0\n" before. The exact "1" shows that the old text was replaced as a
  // whole, its newline included.
  EXPECT_EQ(Get(board / "authorized"), "1");
  EXPECT_FALSE(nodes.IsDisabled());
  EXPECT_TRUE(log_.empty());
}

TEST_F(SysfsFixture, RefusedEnableIsLoggedAndUnreadableStatusIsNotDisabled) {
  const fs::path board = AddDevice("1-2", "0403", "de50");
  fs::remove(board / "authorized");
  fs::create_directory(board / "authorized");  // cannot be written, even by root
  SysfsDeviceNodes nodes = Nodes();
  ASSERT_EQ(nodes.Find(0x0403, 0xDE50), NodeFind::Matched);
  nodes.Enable();
  // On Linux a directory can be opened for reading and only the read fails, so a status that
  // cannot be read has to be logged and answered with false.
  EXPECT_FALSE(nodes.IsDisabled());
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0], "USB: Failed to change ENABLED parameter, <Is a directory>");
  EXPECT_EQ(log_[1], "USB: Failed to get device status, <Is a directory>");
}

TEST_F(SysfsFixture, RestartWithoutPortResetDeauthorisesThenAuthorises) {
  const fs::path board = AddDevice("1-2", "0403", "de50");
  // The device node is an ordinary file here, so the port reset is refused
  // and the fallback runs. A pipe in place of the attribute records every
  // write in order.
  fs::create_directories(root_ / "dev/bus/usb/001");
  Put(root_ / "dev/bus/usb/001/004", "");
  fs::remove(board / "authorized");
  // Opening a pipe blocks until its other end is open too, so the reader thread must be running
  // before Restart writes.
  ASSERT_EQ(mkfifo((board / "authorized").c_str(), 0600), 0);

  // Two writes may arrive without an end of file between them, so the
  // reader keeps one stream and stops at the test's own closing mark.
  std::string written;
  std::thread reader([&] {
    // The length is checked first because size() - 3 would wrap around on a shorter string. The
    // pipe is opened again after each end of file, since the writer may close it between its two
    // writes.
    while (written.size() < 3 || written.compare(written.size() - 3, 3, "end") != 0) {
      const int fd = open((board / "authorized").c_str(), O_RDONLY);
      if (fd < 0) return;
      char buffer[16];
      ssize_t n;
      while ((n = read(fd, buffer, sizeof buffer)) > 0) written.append(buffer, n);
      close(fd);
    }
  });

  SysfsDeviceNodes nodes = Nodes();
  ASSERT_EQ(nodes.Find(0x0403, 0xDE50), NodeFind::Matched);
  nodes.Restart();
  {
    const int fd = open((board / "authorized").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "end", 3), 3);
    close(fd);
  }
  // The thread appends to written until it ends, so the string may be looked at only after the
  // join.
  reader.join();
  // "0" deauthorises, "1" authorises and "end" is the test's mark; a missing, extra or swapped
  // write would change this text.
  EXPECT_EQ(written, "01end");
  EXPECT_TRUE(log_.empty());
}

TEST_F(SysfsFixture, RefusedRestartIsLogged) {
  const fs::path board = AddDevice("1-2", "0403", "de50");
  fs::remove(board / "authorized");
  fs::create_directory(board / "authorized");
  SysfsDeviceNodes nodes = Nodes();
  ASSERT_EQ(nodes.Find(0x0403, 0xDE50), NodeFind::Matched);
  // No node exists under dev in this case, and the attribute is a directory, so neither way of
  // restarting can work. The failure is still reported in one line only.
  nodes.Restart();
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], "USB: Failed to change PROPCHANGE parameter, <Is a directory>");
}

}  // namespace
