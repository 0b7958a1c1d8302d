// One station's serial number transactions, as a process of its own:
//   serial_mp_worker <file> <id> take <n>     take n numbers, then exit 0
//   serial_mp_worker <file> <id> hold <n>     take n numbers, then read and
//                                             keep the file held until killed
//   serial_mp_worker <file> <id> forever      take numbers until killed,
//                                             lingering while the file is held
//   serial_mp_worker <file> <id> stall <n>    take n-1 numbers, then stop for
//                                             good between writing the n-th
//                                             record and making it durable
// Reports on standard output, one line each: "TOOK <number>" once a record
// is durable, "HOLDING" once the file is held for good, "WRITTEN <number>"
// once a stalled record is written.
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "diag/diag_log.h"
#include "platform/clock.h"
#include "platform/linux/exclusive_files.h"
#include "serial/ser_no_file.h"
#include "support/fake_view.h"

namespace {
class WallClock : public Clock {
 public:
  void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  CalendarDate Today() override {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
  }
};

void Say(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    std::exit(5);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 64;
  const std::string path = argv[1];
  const std::string part = std::string("W") + argv[2];
  const std::string mode = argv[3];
  const int count = argc > 4 ? std::atoi(argv[4]) : 0;

  LinuxExclusiveFiles files;
  WallClock clock;
  FakeView view;  // answers Yes to "Serial File Locked, Retry?"
  DiagLog diag;
  diag.DiagLogEnabled = true;

  for (int taken = 0; mode == "forever" || taken < count; ++taken) {
    SerNoFile file(files, clock, view, diag, path);
    if (mode == "stall" && taken + 1 == count) {
      file.BeforeSync = [&] {
        Say("WRITTEN " + std::to_string(file.LastNumber + 1));
        for (;;) pause();
      };
    }
    const int32_t last = file.ReadLastSerNo();
    if (last < 0) {
      std::fprintf(stderr, "%s: no number: %s\n", part.c_str(), diag.Text().c_str());
      return 2;
    }
    // Linger inside the transaction so that kills often land in it.
    if (mode == "forever") std::this_thread::sleep_for(std::chrono::milliseconds(3));
    if (!file.AppendSerNo(last + 1, part)) {
      std::fprintf(stderr, "%s: not written: %s\n", part.c_str(), diag.Text().c_str());
      return 3;
    }
    Say("TOOK " + std::to_string(last + 1));
  }
  if (mode == "hold") {
    SerNoFile file(files, clock, view, diag, path);
    if (file.ReadLastSerNo() < 0) return 2;
    Say("HOLDING");
    for (;;) pause();
  }
  return 0;
}
