// A TCP listener on 127.0.0.1 that stands where a network label printer
// would: it accepts connections and keeps what each one sent, or, told not
// to read, accepts and never takes a byte (a printer that has hung).
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackListener {
 public:
  enum class Mode { Capture, NeverRead };
  explicit LoopbackListener(Mode mode = Mode::Capture);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int Port() const { return port_; }
  // What each closed connection sent, oldest first.
  std::vector<std::string> Received() const;
  // Waits (a bounded poll, up to timeoutMs) for count connections to close.
  bool WaitFor(size_t count, int timeoutMs) const;

 private:
  void Serve();

  const Mode mode_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
  std::vector<int> held_;  // NeverRead: connections kept open, unread
  std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens (bound once, then closed).
int UnusedLoopbackPort();
