#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/deadline.h"
#include "platform/raw_tcp.h"

namespace {

struct Socket {
  int Fd = -1;
  ~Socket() {
    if (Fd >= 0) close(Fd);
  }
};

// One address tried within the deadline; empty on success.
std::string Connect(Socket& socket, const addrinfo& address, SteadyDeadline deadline) {
  socket.Fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                       address.ai_protocol);
  if (socket.Fd < 0) return std::strerror(errno);
  if (connect(socket.Fd, address.ai_addr, address.ai_addrlen) == 0) return {};
  if (errno != EINPROGRESS) return std::strerror(errno);
  pollfd waiting{socket.Fd, POLLOUT, 0};
  const int ready = poll(&waiting, 1, MsLeft(deadline));
  if (ready == 0) return "timeout";
  if (ready < 0) return std::strerror(errno);
  int error = 0;
  socklen_t length = sizeof error;
  getsockopt(socket.Fd, SOL_SOCKET, SO_ERROR, &error, &length);
  return error == 0 ? "" : std::strerror(error);
}

}  // namespace

std::string SendRawTcp(const std::string& host, int port, std::string_view data,
                       const RawTcpTimeouts& timeouts) {
  const std::string peer = host + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (lookup != 0) return "cannot find " + host + ": " + gai_strerror(lookup);
  Socket socket;
  std::string problem = "no address";
  const SteadyDeadline connectDeadline = DeadlineIn(timeouts.ConnectMs);
  for (addrinfo* address = found; address; address = address->ai_next) {
    if (socket.Fd >= 0) close(socket.Fd);
    socket.Fd = -1;
    problem = Connect(socket, *address, connectDeadline);
    if (problem.empty()) break;
  }
  freeaddrinfo(found);
  if (problem == "timeout")
    return "no answer from " + peer + " within " + WholeSeconds(timeouts.ConnectMs);
  if (!problem.empty()) return "cannot connect to " + peer + ": " + problem;

  const SteadyDeadline writeDeadline = DeadlineIn(timeouts.WriteMs);
  while (!data.empty()) {
    const ssize_t sent = send(socket.Fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      data.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      return "sending to " + peer + " failed: " + std::strerror(errno);
    pollfd waiting{socket.Fd, POLLOUT, 0};
    const int ready = poll(&waiting, 1, MsLeft(writeDeadline));
    if (ready == 0)
      return peer + " took no more data within " + WholeSeconds(timeouts.WriteMs) + " (" +
             std::to_string(data.size()) + " bytes not sent)";
    if (ready < 0 && errno != EINTR)
      return "sending to " + peer + " failed: " + std::strerror(errno);
  }
  shutdown(socket.Fd, SHUT_WR);
  return {};
}
