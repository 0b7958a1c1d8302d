/*
 * Runs a loopback TCP server on a background thread, which takes connections one at a time and
 * stores the bytes of each as one string. The constructor binds and listens before it starts the
 * thread, so clients can connect as soon as it returns. The thread shares the stored strings with
 * callers under a mutex, and an atomic flag ends it.
 */
#include "support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

int BoundSocket(int receiveBuffer) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receiveBuffer > 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  // The port stays 0, so the system picks a free one, which PortOf reads back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return fd;
}

int PortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

}  // namespace

int UnusedLoopbackPort() {
  const int fd = BoundSocket(0);
  const int port = PortOf(fd);
  close(fd);
  return port;
}

LoopbackListener::LoopbackListener(Mode mode) : mode_(mode) {
  // A hung printer's small receive buffer fills at once.
  listenFd_ = BoundSocket(mode == Mode::NeverRead ? 4096 : 0);
  listen(listenFd_, 8);
  port_ = PortOf(listenFd_);
  thread_ = std::thread([this] { Serve(); });
}

LoopbackListener::~LoopbackListener() {
  // The thread uses held_ and listenFd_ without a lock, so it must be joined before they are
  // closed.
  stop_ = true;
  thread_.join();
  for (int fd : held_) close(fd);
  close(listenFd_);
}

std::vector<std::string> LoopbackListener::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool LoopbackListener::WaitFor(size_t count, int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // With a timeoutMs of 0 the loop never runs and the result is false, whatever has been received.
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard lock(mutex_);
      if (received_.size() >= count) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void LoopbackListener::Serve() {
  while (!stop_) {
    pollfd waiting{listenFd_, POLLIN, 0};
    // The 50 ms limit lets the loop notice stop_ when no client connects.
    if (poll(&waiting, 1, 50) <= 0) continue;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (mode_ == Mode::NeverRead) {
      held_.push_back(fd);
      continue;
    }
    std::string data;
    char buffer[65536];
    for (;;) {
      pollfd reading{fd, POLLIN, 0};
      if (poll(&reading, 1, 50) == 0) {
        if (stop_) break;
        continue;
      }
      const ssize_t got = read(fd, buffer, sizeof buffer);
      // 0 means the peer has finished sending; an error also ends the connection, and what came
      // before is kept.
      if (got <= 0) break;
      data.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    std::lock_guard lock(mutex_);
    // A connection that sent nothing still adds an empty string, so it counts in WaitFor.
    received_.push_back(std::move(data));
  }
}
