// Bytes sent to a peer over a TCP connection of their own, as a network
// label printer takes them on its raw port. Bounded in time at every step:
// a peer that does not answer or stops taking data is an error, never a
// wait without end. One backend per system (linux/posix_raw_tcp.cpp,
// windows/winsock_raw_tcp.cpp).
#pragma once

#include <string>
#include <string_view>

struct RawTcpTimeouts {
  int ConnectMs = 3000;
  int WriteMs = 5000;  // for all of the data
};

// Connects to host:port, sends all of data, closes the connection. Empty
// when everything was handed to the peer; otherwise what went wrong, for
// the operator ("no answer from 10.0.0.7:9100 within 3 s").
std::string SendRawTcp(const std::string& host, int port, std::string_view data,
                       const RawTcpTimeouts& timeouts = {});
