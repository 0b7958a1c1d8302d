// Runs many serial_mp_worker processes on one serial number file at once:
// plain takers, holders killed while they hold the file, and takers killed
// at random moments (often inside a transaction), and takers killed between
// writing a record and making it durable. Then checks that every
// number in the file appears once and in order, that no line is torn, that
// every number a worker reported as taken is on file, and that the file
// is free again. Exit 0 when all holds.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/linux/exclusive_files.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kTakers = 8;
constexpr int kTakesEach = 25;
constexpr int kHolders = 2;
constexpr int kHolderTakes = 3;
constexpr int kKilledTakers = 3;
constexpr int kStalledTakers = 2;
// This row is seeded into the file, so the first number taken is 999981 and the 20th is 1000000.
// CheckFile and main spell the seed row out as text, so change all three together.
constexpr int64_t kFirstNumber = 999980;  // the run crosses into seven digits
constexpr auto kDeadline = std::chrono::seconds(150);
// Time in which the other workers keep asking for the held file, so that a write slipping past the
// hold shows as growth.
constexpr auto kHoldFor = std::chrono::milliseconds(400);

// The parent's view of one child process. out is -1 before the start and again after Reap, and the
// main loop polls just the workers whose out is open.
struct Worker {
  int id = 0;
  std::string mode;
  pid_t pid = -1;
  int out = -1;
  // Output after the last newline seen: a read may end in the middle of a line, and the rest
  // arrives with a later one.
  std::string pending;
  std::vector<int64_t> took;
  // A stalled taker gets this as its count instead: with 3 it reports two numbers and stalls on
  // the third.
  int killAfter = 0;     // numbers a killed taker reports before its kill is due
  int64_t written = -1;  // the record a stalled taker wrote before it was killed
  bool holding = false;
  bool killSent = false;
  bool killDue = false;
  Clock::time_point killAt{};
  off_t sizeWhenHeld = -1;
  int status = 0;
  bool reaped = false;
};

// Failures are gathered rather than ending the run, so one run shows them all; main's exit code
// depends on this list being empty.
std::vector<std::string> failures;
void Fail(const std::string& why) {
  failures.push_back(why);
  std::fprintf(stderr, "FAIL: %s\n", why.c_str());
}

off_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Both pipe ends close on exec, but the copy dup2 puts on standard output does not, so the worker
// keeps just that one. The strings are built before the fork, which leaves the child little to do
// before execv.
bool Spawn(Worker& w, const std::string& program, const std::string& file) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  const std::string id = std::to_string(w.id);
  // A "forever" worker is passed kHolderTakes too, but its loop runs on whatever the count is.
  const std::string count = std::to_string(w.mode == "take"    ? kTakesEach
                                           : w.mode == "stall" ? w.killAfter
                                                               : kHolderTakes);
  w.pid = ::fork();
  if (w.pid == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    const char* args[] = {program.c_str(), file.c_str(),  id.c_str(),
                          w.mode.c_str(),  count.c_str(), nullptr};
    ::execv(program.c_str(), const_cast<char* const*>(args));
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  // With the parent's write end closed, reading here gives end of file once the worker has ended,
  // which is how the main loop notices its death.
  w.out = pipeEnds[0];
  return w.pid > 0;
}

// Waits for the process to end, so call it after its output has ended or after a SIGKILL. A second
// call does nothing.
void Reap(Worker& w) {
  if (w.reaped) return;
  ::waitpid(w.pid, &w.status, 0);
  w.reaped = true;
  if (w.out >= 0) ::close(w.out);
  w.out = -1;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Digits(const std::string& s, size_t from, size_t count) {
  if (from + count > s.size()) return false;
  for (size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// "<number>,dd/mm/yy,W<id>": number at least six digits.
bool ParseRecord(const std::string& line, int64_t* number, int* writer) {
  const size_t comma = line.find(',');
  if (comma == std::string::npos || comma < 6 || !Digits(line, 0, comma)) return false;
  const std::string rest = line.substr(comma + 1);
  // Eleven characters is the shortest rest, as in "01/01/24,W3". Digits accepts a count of zero,
  // so this length is what demands at least one digit after the W.
  if (rest.size() < 11 || !Digits(rest, 0, 2) || rest[2] != '/' || !Digits(rest, 3, 2) ||
      rest[5] != '/' || !Digits(rest, 6, 2) || rest[8] != ',' || rest[9] != 'W' ||
      !Digits(rest, 10, rest.size() - 10)) {
    return false;
  }
  *number = std::stoll(line.substr(0, comma));
  *writer = std::stoi(rest.substr(10));
  return true;
}

// Run this after every worker is reaped, since it compares the final file with what the workers
// reported.
void CheckFile(const std::string& path, const std::vector<Worker>& workers) {
  const std::string bytes = ReadAll(path);
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)
    Fail("file does not end with CR LF");
  std::vector<std::string> lines;
  // Splits at CR LF only. A lone CR or LF stays inside its line and is reported below as torn.
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  if (lines.size() < 2 || lines[0] != "Serial,Date,Part" || lines[1].rfind("999980,", 0) != 0) {
    Fail("the file's first lines were changed");
    return;
  }
  std::map<int64_t, int> writerOf;
  int64_t expected = kFirstNumber + 1;
  for (size_t i = 2; i < lines.size(); ++i) {
    int64_t number = 0;
    int writer = 0;
    if (lines[i].find_first_of("\r\n") != std::string::npos ||
        !ParseRecord(lines[i], &number, &writer)) {
      Fail("torn or foreign line " + std::to_string(i + 1) + ": \"" + lines[i] + "\"");
      continue;
    }
    // A gap is reported once, because expected then follows the number found: 999985, 999987,
    // 999988 fails at 999987 only. A torn line does not move expected on, so the next good line is
    // reported as well.
    if (number != expected) {
      Fail("line " + std::to_string(i + 1) + " holds " + std::to_string(number) + ", expected " +
           std::to_string(expected));
    }
    expected = number + 1;
    if (!writerOf.emplace(number, writer).second)
      Fail("number " + std::to_string(number) + " twice");
  }

  // Each killed worker may add one unreported record: with 240 numbers reported and 7 workers
  // killed, 240 to 247 records pass.
  size_t reported = 0;
  int killed = 0;
  for (const Worker& w : workers) {
    killed += w.killSent;
    reported += w.took.size();
    // The stalled record was never reported as TOOK, so it is checked by itself. Still -1 means
    // the worker never got as far as writing it.
    if (w.mode == "stall") {
      auto at = writerOf.find(w.written);
      if (w.written < 0 || at == writerOf.end() || at->second != w.id) {
        Fail("worker " + std::to_string(w.id) + " wrote " + std::to_string(w.written) +
             " before it was killed, but the file does not hold it");
      }
    }
    for (int64_t n : w.took) {
      auto at = writerOf.find(n);
      if (at == writerOf.end() || at->second != w.id) {
        Fail("worker " + std::to_string(w.id) + " took " + std::to_string(n) +
             " but the file does not say so");
      }
    }
  }
  // A killed worker may have written its record and died before saying so.
  if (writerOf.size() < reported || writerOf.size() > reported + killed) {
    Fail(std::to_string(writerOf.size()) + " records for " + std::to_string(reported) +
         " numbers reported taken");
  }
  std::printf("%zu records, %zu reported taken, %d workers killed\n", writerOf.size(), reported,
              killed);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  const std::string program = argv[1];
  std::string dirPattern = (std::filesystem::temp_directory_path() / "serial-mp-XXXXXX").string();
  if (!::mkdtemp(dirPattern.data())) return 1;
  const std::filesystem::path dir = dirPattern;
  const std::string file = (dir / "Serial.csv").string();
  std::ofstream(file, std::ios::binary) << "Serial,Date,Part\r\n999980,01/01/24,START\r\n";

  // Printed so that the kill counts and delays of a run are known; how the processes interleave
  // still differs from run to run.
  const unsigned seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  std::mt19937 random(seed);

  std::vector<Worker> workers;
  int id = 0;
  auto add = [&](const char* mode, int killAfter) {
    Worker w;
    w.id = ++id;
    w.mode = mode;
    w.killAfter = killAfter;
    workers.push_back(w);
  };
  for (int i = 0; i < kTakers; ++i) add("take", 0);
  for (int i = 0; i < kHolders; ++i) add("hold", 0);
  // Kills fall due after 2 to 9 reported numbers.
  for (int i = 0; i < kKilledTakers; ++i) add("forever", 2 + static_cast<int>(random() % 8));
  // Stalls come at the 1st to 6th number, so a worker may stall on its very first.
  for (int i = 0; i < kStalledTakers; ++i) add("stall", 1 + static_cast<int>(random() % 6));
  ::signal(SIGPIPE, SIG_IGN);
  for (Worker& w : workers) {
    if (!Spawn(w, program, file)) Fail("cannot start worker " + std::to_string(w.id));
  }

  LinuxExclusiveFiles files;
  const auto deadline = Clock::now() + kDeadline;
  // Each pass reads what the workers said and then sends the kills that are due. The poll waits at
  // most 20 ms, so a due kill is not held up by silent workers.
  for (;;) {
    std::vector<pollfd> polls;
    // These pointers stay valid because no worker is added after the start.
    std::vector<Worker*> polled;
    for (Worker& w : workers) {
      if (w.out >= 0) {
        polls.push_back({w.out, POLLIN, 0});
        polled.push_back(&w);
      }
    }
    if (polls.empty()) break;
    if (Clock::now() > deadline) {
      Fail("workers did not finish in time");
      for (Worker& w : workers)
        if (!w.reaped) ::kill(w.pid, SIGKILL);
      for (Worker& w : workers) Reap(w);
      break;
    }
    ::poll(polls.data(), polls.size(), 20);

    for (size_t i = 0; i < polls.size(); ++i) {
      Worker& w = *polled[i];
      // A worker that ended with nothing left to read may raise POLLHUP alone; without it here the
      // worker would not be reaped.
      if (!(polls[i].revents & (POLLIN | POLLHUP))) continue;
      char chunk[512];
      const ssize_t n = ::read(w.out, chunk, sizeof chunk);
      if (n <= 0) {
        Reap(w);
        continue;
      }
      w.pending.append(chunk, n);
      for (size_t end; (end = w.pending.find('\n')) != std::string::npos;) {
        const std::string line = w.pending.substr(0, end);
        w.pending.erase(0, end + 1);
        if (line.rfind("TOOK ", 0) == 0) {
          w.took.push_back(std::stoll(line.substr(5)));
          // Equality sets the kill up once, though more numbers may follow. The delay of up to 20
          // ms spreads the kills over different stages of a transaction.
          if (w.mode == "forever" && static_cast<int>(w.took.size()) == w.killAfter) {
            w.killDue = true;
            w.killAt = Clock::now() + std::chrono::microseconds(random() % 20000);
          }
        } else if (line.rfind("WRITTEN ", 0) == 0) {
          // Written, not yet durable, the file still held: the file must
          // already end with the whole record when the kill comes.
          w.written = std::stoll(line.substr(8));
          const std::string bytes = ReadAll(file);
          char number[16];
          std::snprintf(number, sizeof number, "%06lld", static_cast<long long>(w.written));
          const std::string tail = std::string(number) + ",";
          // The search starts before the closing CR LF and so finds the one ahead of the last row.
          // The comma in tail keeps 100000 from matching a row for 1000000.
          const size_t lineStart = bytes.rfind("\r\n", bytes.size() >= 3 ? bytes.size() - 3 : 0);
          const bool endsWithIt = bytes.size() >= 2 &&
                                  bytes.compare(bytes.size() - 2, 2, "\r\n") == 0 &&
                                  lineStart != std::string::npos &&
                                  bytes.compare(lineStart + 2, tail.size(), tail) == 0;
          if (!endsWithIt) {
            Fail("worker " + std::to_string(w.id) +
                 " stalled with the file not ending in its "
                 "whole record");
          }
          w.killDue = true;
          w.killAt = Clock::now();
        } else if (line == "HOLDING") {
          w.holding = true;
          // Held by another process: this one must be refused.
          const int fd = files.OpenExclusive(file);
          if (fd >= 0) {
            Fail("worker " + std::to_string(w.id) + " holds the file, yet it opened here");
            ::close(fd);
          }
          w.sizeWhenHeld = FileSize(file);
          w.killDue = true;
          w.killAt = Clock::now() + kHoldFor;
        }
      }
    }

    for (Worker& w : workers) {
      if (!w.killDue || w.killSent || Clock::now() < w.killAt) continue;
      // Compared just before the kill, while the worker still has the file; afterwards the waiting
      // takers may append again.
      if (w.holding && FileSize(file) != w.sizeWhenHeld) {
        Fail("the file grew while worker " + std::to_string(w.id) + " held it");
      }
      ::kill(w.pid, SIGKILL);
      w.killSent = true;
    }
  }

  for (const Worker& w : workers) {
    const bool killedBySignal = WIFSIGNALED(w.status) && WTERMSIG(w.status) == SIGKILL;
    if (w.mode == "take" && !(WIFEXITED(w.status) && WEXITSTATUS(w.status) == 0)) {
      Fail("worker " + std::to_string(w.id) + " ended with status " + std::to_string(w.status));
    }
    // Both are needed: a worker that quit by itself, or was killed only because the deadline
    // passed, did not go through its planned kill.
    if (w.mode != "take" && !(w.killSent && killedBySignal)) {
      Fail("worker " + std::to_string(w.id) + " was not killed as planned (status " +
           std::to_string(w.status) + ")");
    }
    if (w.mode == "take" && static_cast<int>(w.took.size()) != kTakesEach) {
      Fail("worker " + std::to_string(w.id) + " took " + std::to_string(w.took.size()) +
           " numbers");
    }
  }

  CheckFile(file, workers);
  // Every worker is gone by now, so a refusal means that a killed holder's claim outlived its
  // process.
  const int fd = files.OpenExclusive(file);
  if (fd < 0) Fail("the file is still locked after every worker ended");
  if (fd >= 0) ::close(fd);

  if (failures.empty())
    std::filesystem::remove_all(dir);
  else
    std::fprintf(stderr, "file kept in %s\n", dir.c_str());
  std::printf("%s\n", failures.empty() ? "PASS" : "FAIL");
  return failures.empty() ? 0 : 1;
}
