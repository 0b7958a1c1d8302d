// The line's bus settings: no file no bus, the login from the environment
// or a file only its owner reads, anonymous only when asked for, TLS only
// with a CA, and the heartbeat within 1 s to 5 min.
#include "bus/bus_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "support/temp_dir.h"

namespace {
struct SettingsDir {
  std::optional<BusSettings> Read(const std::string& text, std::string* error) {
    // Empty text writes nothing, so on a fresh directory the reader finds no settings file; a file
    // from an earlier Read in the same directory stays.
    if (!text.empty()) dir.Write(kBusSettingsFile, text);
    // A variable absent from env reads as an empty string, and testing count first keeps the
    // lookup from adding the name to the map.
    return ReadBusSettings(
        dir.Path(), "Dornick.st1",
        [this](const std::string& name) { return env.count(name) ? env[name] : ""; }, error);
  }
  TempDir dir;
  std::map<std::string, std::string> env;
};
}  // namespace

TEST(BusSettingsTest, NoFileNoBus) {
  SettingsDir d;
  // Starts non-empty so that the check below proves a missing file clears the error, not merely
  // leaves it alone.
  std::string error = "x";
  EXPECT_FALSE(d.Read("", &error));
  EXPECT_EQ(error, "");
}

TEST(BusSettingsTest, LoginFromAProtectedFileOrTheEnvironment) {
  SettingsDir d;
  const std::string login = d.dir.Write("login.txt", "user = st\npassword = s3cret\n");
  // Mode 0644 lets group and others read the login, which refuses the settings as a whole; 0600
  // below makes the same text acceptable.
  chmod(login.c_str(), 0644);
  std::string error;
  const std::string text =
      "Address = amqp://127.0.0.1:5672\nTarget = /exchange/cfx/st\nCredentials = login.txt\n";
  EXPECT_FALSE(d.Read(text, &error));
  EXPECT_NE(error.find("may be read by others"), std::string::npos) << error;
  // The refusal must not carry the password into a message that may be shown or logged.
  EXPECT_EQ(error.find("s3cret"), std::string::npos);
  chmod(login.c_str(), 0600);
  auto s = d.Read(text, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->User, "st");
  EXPECT_EQ(s->Password, "s3cret");
  // Neither Handle nor HeartbeatSeconds is in the text: the handle falls back to the one passed to
  // ReadBusSettings, the heartbeat to 60 s.
  EXPECT_EQ(s->Handle, "Dornick.st1");
  EXPECT_EQ(s->HeartbeatSeconds, 60);
  // The credentials file is still there and readable, so this shows that the environment wins over
  // it.
  d.env[kBusUserVariable] = "envuser";
  d.env[kBusPasswordVariable] = "envpass";
  s = d.Read(text, &error);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->User, "envuser");
}

TEST(BusSettingsTest, RefusedSettings) {
  const char* const cases[] = {
      "Address = http://x\nTarget = t\nAnonymous = yes\n",
      "Address = amqp://x:5672\nAnonymous = yes\n",
      "Address = amqps://x:5671\nTarget = t\nAnonymous = yes\n",  // no CA
      "Address = amqp://x:5672\nTarget = t\n",                    // no login
  };
  for (const char* text : cases) {
    // A new directory and environment per case, so no case can pass or fail on what the one before
    // it left.
    SettingsDir d;
    std::string error;
    EXPECT_FALSE(d.Read(text, &error)) << text;
    EXPECT_NE(error, "") << text;
  }
}

TEST(BusSettingsTest, AnonymousTlsAndHeartbeatBounds) {
  SettingsDir d;
  std::string error;
  // Keys match in either case (address here, Address above), and the comment and section lines are
  // skipped. A heartbeat of 9999 is cut to the upper bound of 300, not refused, and the relative
  // CaFile is taken from the settings directory.
  auto s = d.Read(
      "# the line's broker\n[bus]\naddress = amqps://broker:5671\ntarget = topic://cfx\n"
      "CaFile = ca.pem\nAnonymous = yes\nHeartbeatSeconds = 9999\nHandle = l1.s2\n",
      &error);
  ASSERT_TRUE(s) << error;
  EXPECT_TRUE(s->Anonymous);
  EXPECT_TRUE(s->Tls());
  EXPECT_EQ(s->CaFile, d.dir.File("ca.pem"));
  EXPECT_EQ(s->HeartbeatSeconds, 300);
  EXPECT_EQ(s->Handle, "l1.s2");
  EXPECT_EQ(s->User, "");
}
