// The host's side of the VM bench: behind each emulated FTDI unit of the
// guest, the board simulator of the simulated bench (one SimBoardControl
// per unit), reached over the unit's QEMU socket; and a control line (the
// guest's second serial port) on which the guest's tests set the board up,
// pull and re-plug the unit's cable, and read the board's counters.
//
//   vm_board_peer CONTROL_SOCKET UNIT_SOCKET...
//
// Control lines, each answered with one line ("ok", "error ..." or the
// report):
//   set U NAME VALUE   a setting of sim_board_control.cpp (Values.SelfTest...)
//   reset U            a fresh board
//   pull U             the cable is pulled now (the socket is closed: QEMU
//                      detaches the unit)
//   pull-at U N        ... once the board has received N link checks
//   plug U             the cable is plugged in again (a new connection)
//   report U           "report FramesReceived=.. LinkChecksReceived=.. ..."
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sim/sim_board_control.h"

namespace {

// Connects to a server socket of QEMU, waiting up to 60 s for it to appear.
int Connect(const std::string& path) {
  for (int attempt = 0; attempt < 600; ++attempt) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    usleep(100 * 1000);
  }
  return -1;
}

bool SendAll(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t sent = send(fd, bytes, count, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += sent;
    count -= static_cast<size_t>(sent);
  }
  return true;
}

struct Unit {
  std::string path;
  int fd = -1;
  SimBoardControl board;
  int pullAt = -1;  // link checks after which the cable is pulled

  // What the board sent goes out on the socket.
  void Drain() {
    auto& queue = board.World().Unit.ToHost();
    if (queue.empty()) return;
    std::vector<uint8_t> bytes(queue.begin(), queue.end());
    queue.clear();
    if (fd >= 0 && !SendAll(fd, bytes.data(), bytes.size())) Pull();
  }
  // Hands what the guest has sent to the board, waiting for nothing.
  void Take() {
    uint8_t buffer[4096];
    while (fd >= 0) {
      const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
      if (got <= 0) {
        Pull();
        return;
      }
      board.World().Board.ReceiveFromHost(buffer, static_cast<size_t>(got));
      Drain();
      if (pullAt >= 0 && board.World().Board.LinkChecksReceived >= pullAt) Pull();
    }
  }
  void Pull() {
    if (fd >= 0) close(fd);
    fd = -1;
    pullAt = -1;
    std::printf("peer: unit %s pulled\n", path.c_str());
  }
  bool Plug() {
    if (fd < 0) fd = Connect(path);
    std::printf("peer: unit %s plugged %s\n", path.c_str(), fd >= 0 ? "in" : "FAILED");
    return fd >= 0;
  }
};

std::string Report(SimBoardControl& board) {
  SimBoardReport r{};
  r.Size = sizeof r;
  if (board.Inspect(0, &r) != 0) return "error no report";
  std::ostringstream out;
  out << "report FramesReceived=" << r.FramesReceived
      << " LinkChecksReceived=" << r.LinkChecksReceived << " EchoesSent=" << r.EchoesSent
      << " RepliesSent=" << r.RepliesSent << " SelfTestPassedRequests=" << r.SelfTestPassedRequests
      << " StartRequests=" << r.StartRequests << " SerialWrites=" << r.SerialWrites
      << " UnknownReceived=" << r.UnknownReceived << " BoardSerialNumber=" << r.BoardSerialNumber;
  return out.str();
}

std::string Command(std::vector<std::unique_ptr<Unit>>& units, const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  size_t index = 0;
  if (!(in >> verb >> index) || index >= units.size()) return "error bad command: " + line;
  Unit& unit = *units[index];
  if (verb == "set") {
    std::string name;
    long long value = 0;
    if (!(in >> name >> value)) return "error bad set: " + line;
    return unit.board.SetValue(name.c_str(), value) == 0 ? "ok" : "error refused: " + line;
  }
  if (verb == "reset") {
    unit.board.Reset();
    return "ok";
  }
  if (verb == "pull") {
    unit.Pull();
    return "ok";
  }
  if (verb == "pull-at") {
    if (!(in >> unit.pullAt)) return "error bad pull-at: " + line;
    return "ok";
  }
  if (verb == "plug") return unit.Plug() ? "ok" : "error cannot connect";
  if (verb == "report") {
    unit.Take();
    return Report(unit.board);
  }
  return "error unknown command: " + line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vm_board_peer CONTROL_SOCKET UNIT_SOCKET...\n");
    return 2;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::vector<std::unique_ptr<Unit>> units;
  for (int i = 2; i < argc; ++i) {
    units.push_back(std::make_unique<Unit>());
    units.back()->path = argv[i];
  }
  const int control = Connect(argv[1]);
  if (control < 0) {
    std::fprintf(stderr, "peer: no control socket %s\n", argv[1]);
    return 1;
  }
  for (auto& unit : units) unit->Plug();

  std::string pending;
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({control, POLLIN, 0});
    for (auto& unit : units) fds.push_back({unit->fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    // The units first: what the guest wrote before a command has reached
    // the board when the command is answered.
    for (size_t i = 0; i < units.size(); ++i) {
      if (fds[i + 1].fd >= 0 && fds[i + 1].revents != 0) units[i]->Take();
    }
    uint8_t buffer[4096];
    if (fds[0].revents != 0) {
      const ssize_t got = read(control, buffer, sizeof buffer);
      if (got <= 0) return 0;  // the machine has gone
      pending.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(got));
      for (size_t end; (end = pending.find_first_of("\r\n")) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (line.empty()) continue;
        const std::string answer = Command(units, line) + "\n";
        std::printf("peer: %s -> %s", line.c_str(), answer.c_str());
        SendAll(control, reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
      }
    }
  }
}
