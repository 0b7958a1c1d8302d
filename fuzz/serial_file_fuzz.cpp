// The serial number file's reader and appender on a real file holding any
// bytes. A transaction either refuses, leaving the file as it was and free,
// or reads a number; after the station appends N the next transaction
// reads N, also after a marker line that restarts the sequence lower, and
// the file only ever grows at its end.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "diag/diag_log.h"
#include "fuzz_check.h"
#include "platform/exclusive_file.h"
#include "platform/sim/sim_clock.h"
#include "serial/ser_no_file.h"
#include "support/fake_view.h"

namespace {
// Plain opens of the real file; every descriptor handed out is kept so
// that a leak shows.
class OpenFiles : public ExclusiveFiles {
 public:
  int OpenExclusive(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) opened.push_back(fd);
    return fd;
  }
  bool AllClosed() {
    bool closed = true;
    for (int fd : opened) closed = closed && ::fcntl(fd, F_GETFD) == -1;
    opened.clear();
    return closed;
  }
  std::vector<int> opened;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string& FilePath() {
  // In memory where the system offers it: every append is made durable,
  // which on a disk would bound the runs per second.
  static const std::string path = [] {
    std::string dir = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    dir += "/serial-fuzz-XXXXXX";
    FUZZ_REQUIRE(::mkdtemp(dir.data()) != nullptr);
    static std::string made = dir;
    std::atexit([] { std::filesystem::remove_all(made); });
    return dir + "/Serial.csv";
  }();
  return path;
}

struct World {
  OpenFiles files;
  SimClock clock;
  FakeView view;
  DiagLog diag;

  // Reads the last number and, when one is given and append is, appends.
  int32_t Transaction(int64_t append, const std::string& text) {
    const std::string before = Read(FilePath());
    int32_t last;
    {
      SerNoFile file(files, clock, view, diag, FilePath());
      last = file.ReadLastSerNo();
      FUZZ_REQUIRE(Read(FilePath()) == before);
      // A number given leaves the file held; a refusal leaves it free. (A
      // negative number typed into the file is returned as it stands.)
      FUZZ_REQUIRE(last < 0 || file.Reader != nullptr);
      FUZZ_REQUIRE(file.Reader != nullptr || last == -1);
      if (last >= 0 && append >= 0) {
        FUZZ_REQUIRE(file.AppendSerNo(static_cast<int32_t>(append), text));
        FUZZ_REQUIRE(file.Reader == nullptr);
      }
    }
    FUZZ_REQUIRE(files.AllClosed());
    const std::string after = Read(FilePath());
    FUZZ_REQUIRE(after.size() >= before.size() && after.compare(0, before.size(), before) == 0);
    return last;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int32_t marker = data[0];
  {
    std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  World w;
  const int32_t last = w.Transaction(-1, "");
  if (last < 0 || last >= std::numeric_limits<int32_t>::max() - 1) return 0;
  FUZZ_REQUIRE(w.Transaction(int64_t{last} + 1, "DK-100") == last);
  FUZZ_REQUIRE(w.Transaction(-1, "") == last + 1);
  FUZZ_REQUIRE(w.Transaction(marker, kNewSequenceText) == last + 1);
  FUZZ_REQUIRE(w.Transaction(-1, "") == marker);
  FUZZ_REQUIRE(w.Transaction(int64_t{marker} + 1, "DK-200") == marker);
  FUZZ_REQUIRE(w.Transaction(-1, "") == marker + 1);
  return 0;
}
