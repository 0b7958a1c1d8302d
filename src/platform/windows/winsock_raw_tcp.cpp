#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

#include "platform/deadline.h"
#include "platform/raw_tcp.h"

namespace {

struct Socket {
  SOCKET Handle = INVALID_SOCKET;
  ~Socket() {
    if (Handle != INVALID_SOCKET) closesocket(Handle);
  }
};

std::string ErrorText(int code) {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  std::string out = text;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
    out.pop_back();
  return out.empty() ? "error " + std::to_string(code) : out;
}

// select() on one socket for writing, or for an error, within ms.
int WaitWritable(SOCKET socket, int ms, bool& failed) {
  fd_set writable;
  fd_set errors;
  FD_ZERO(&writable);
  FD_ZERO(&errors);
  FD_SET(socket, &writable);
  FD_SET(socket, &errors);
  timeval wait{ms / 1000, (ms % 1000) * 1000};
  const int ready = select(0, nullptr, &writable, &errors, &wait);
  failed = ready > 0 && FD_ISSET(socket, &errors);
  return ready;
}

std::string Connect(Socket& socket, const addrinfo& address, SteadyDeadline deadline) {
  socket.Handle = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (socket.Handle == INVALID_SOCKET) return ErrorText(WSAGetLastError());
  u_long nonBlocking = 1;
  ioctlsocket(socket.Handle, FIONBIO, &nonBlocking);
  if (connect(socket.Handle, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) return {};
  if (WSAGetLastError() != WSAEWOULDBLOCK) return ErrorText(WSAGetLastError());
  bool failed = false;
  const int ready = WaitWritable(socket.Handle, MsLeft(deadline), failed);
  if (ready == 0) return "timeout";
  if (ready < 0) return ErrorText(WSAGetLastError());
  int error = 0;
  int length = sizeof error;
  getsockopt(socket.Handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
  if (failed && error == 0) error = WSAECONNREFUSED;
  return error == 0 ? "" : ErrorText(error);
}

}  // namespace

std::string SendRawTcp(const std::string& host, int port, std::string_view data,
                       const RawTcpTimeouts& timeouts) {
  static std::once_flag started;
  std::call_once(started, [] {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
  });
  const std::string peer = host + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
    return "cannot find " + host + ": " + ErrorText(WSAGetLastError());
  Socket socket;
  std::string problem = "no address";
  const SteadyDeadline connectDeadline = DeadlineIn(timeouts.ConnectMs);
  for (addrinfo* address = found; address; address = address->ai_next) {
    if (socket.Handle != INVALID_SOCKET) closesocket(socket.Handle);
    socket.Handle = INVALID_SOCKET;
    problem = Connect(socket, *address, connectDeadline);
    if (problem.empty()) break;
  }
  freeaddrinfo(found);
  if (problem == "timeout")
    return "no answer from " + peer + " within " + WholeSeconds(timeouts.ConnectMs);
  if (!problem.empty()) return "cannot connect to " + peer + ": " + problem;

  const SteadyDeadline writeDeadline = DeadlineIn(timeouts.WriteMs);
  while (!data.empty()) {
    const int chunk = static_cast<int>(data.size() > 65536 ? 65536 : data.size());
    const int sent = send(socket.Handle, data.data(), chunk, 0);
    if (sent > 0) {
      data.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK)
      return "sending to " + peer + " failed: " + ErrorText(WSAGetLastError());
    bool failed = false;
    const int ready = WaitWritable(socket.Handle, MsLeft(writeDeadline), failed);
    if (ready == 0)
      return peer + " took no more data within " + WholeSeconds(timeouts.WriteMs) + " (" +
             std::to_string(data.size()) + " bytes not sent)";
    if (ready < 0 || failed)
      return "sending to " + peer + " failed: " + ErrorText(WSAGetLastError());
  }
  shutdown(socket.Handle, SD_SEND);
  return {};
}
