/*
 * Sends bytes over loopback and checks the string SendRawTcp returns: empty for success, otherwise
 * a message matched only in part. Refused and stalled peers are also timed.
 */
#include "platform/raw_tcp.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/loopback_listener.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(RawTcpTest, PeerGetsEveryByte) {
  LoopbackListener listener;
  std::string data(300000, 'z');
  data[0] = '^';
  EXPECT_EQ(SendRawTcp("127.0.0.1", listener.Port(), data), "");
  // Sending can finish before the listener has read everything, so wait before comparing.
  ASSERT_TRUE(listener.WaitFor(1, 5000));
  EXPECT_EQ(listener.Received().at(0), data);
}

TEST(RawTcpTest, NothingListeningIsToldAtOnce) {
  const auto start = Clock::now();
  const int port = UnusedLoopbackPort();
  const std::string problem = SendRawTcp("127.0.0.1", port, "^XA^XZ");
  EXPECT_EQ(problem.rfind("cannot connect to 127.0.0.1:" + std::to_string(port) + ": ", 0), 0u)
      << problem;
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST(RawTcpTest, PeerThatNeverReadsEndsAtTheWriteTimeout) {
  LoopbackListener listener(LoopbackListener::Mode::NeverRead);
  const auto start = Clock::now();
  // 64 << 20 is 67,108,864 bytes, more than socket buffers normally hold, so the send stalls; the
  // 400 ms limit reads as 1 s in the message.
  const std::string problem =
      SendRawTcp("127.0.0.1", listener.Port(), std::string(64 << 20, 'x'), {3000, 400});
  const auto took = Clock::now() - start;
  EXPECT_NE(problem.find("took no more data within 1 s"), std::string::npos) << problem;
  EXPECT_GE(took, std::chrono::milliseconds(400));
  EXPECT_LT(took, std::chrono::seconds(3));
}

// The .invalid domain is reserved never to resolve.
TEST(RawTcpTest, UnknownHostIsAnError) {
  EXPECT_EQ(
      SendRawTcp("no-such-host.invalid", 9100, "x").rfind("cannot find no-such-host.invalid", 0),
      0u);
}

}  // namespace
