// The factory bus's speed against a broker (benchmarks/bus_drain.sh starts
// a local RabbitMQ node): an outbox of N UnitsTested messages drained to
// the broker (messages per second), then single messages written as a
// verdict writes them and timed until the broker's accept has removed them
// from the outbox (p50, p95). The script purges the queue between the two:
// a queue of 100,000 unread messages slows the broker's accepts down.
//   bus_drain PORT N        drains N
//   bus_drain PORT 0 M      times M single messages
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bus/bus_sender.h"
#include "bus/cfx_messages.h"
#include "bus/outbox.h"
#include "records/record_schema.h"
#include "records/sqlite_db.h"

namespace {
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

RunRecord Sample(int i) {
  RunRecord r;
  r.Id = NewRecordId();
  r.StartedAt = FormatUtc(NowMs() - 40'000);
  r.EndedAt = FormatUtc(NowMs());
  r.PartNumber = "DK-1";
  r.SerialWritten = 100'000 + i;
  r.SoftwareVersion = "1.2.3.4";
  r.FramesSent = r.FramesEchoed = 20'500;
  r.Verdict = verdict::kPassed;
  r.ConfigDigest = std::string(64, 'a');
  for (const char* title :
       {"Program the USB Interface", "Start & test the board", "Reset & selftest the board",
        "Check the link", "Check ccTalk", "Check the meter", "Set the serial number"})
    r.Stages.push_back({title, 4000});
  return r;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bus_drain PORT [N]\n");
    return 2;
  }
  const int n = argc > 2 ? std::atoi(argv[2]) : 100'000;
  const int singles = argc > 3 ? std::atoi(argv[3]) : 0;
  const std::string dir = std::filesystem::temp_directory_path() / "bus-drain-XXXXXX";
  std::vector<char> name(dir.begin(), dir.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) return 1;
  const std::string path = std::string(name.data()) + "/records.sqlite3";
  std::string error;
  auto db = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
  if (!db || !MigrateRecords(*db, &error)) {
    std::fprintf(stderr, "bus_drain: %s\n", error.c_str());
    return 1;
  }
  Outbox outbox(*db, n + 1000);
  std::vector<BusMessage> messages;
  size_t bytes = 0;
  // One message made, copied under new ids: making each anew (a score of
  // random ids apiece) would take longer than sending them.
  const BusMessage made = UnitsTestedMessage("line1.station1", Sample(0), NowMs());
  for (int i = 0; i < n; ++i) {
    BusMessage m = made;
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
    m.Json.replace(m.Json.find(made.UniqueId), made.UniqueId.size(), id);
    m.UniqueId = id;
    bytes += m.Json.size();
    messages.push_back(std::move(m));
  }
  if (!outbox.Add(messages, NowMs())) return 1;
  messages.clear();

  BusSettings settings;
  settings.Address = std::string("amqp://127.0.0.1:") + argv[1];
  settings.Target = "/exchange/cfx/station";
  settings.Handle = "line1.station1";
  settings.User = "station";
  settings.Password = "station-secret";
  settings.HeartbeatSeconds = 300;
  settings.OutboxLimit = n + 1000;
  const auto start = std::chrono::steady_clock::now();
  BusSender sender(path, settings, NowMs);
  sender.Nudge();
  int64_t waiting = n;
  while (waiting > 0 && Seconds(start) < 600) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int64_t setAside = 0;
    outbox.Count(&waiting, &setAside);
  }
  const double drained = Seconds(start);
  if (n > 0) {
    std::printf("drained %d UnitsTested messages (%.1f kB each) in %.2f s: %.0f messages/s\n", n,
                static_cast<double>(bytes) / n / 1024.0, drained, n / drained);
    std::fflush(stdout);
  }

  // One message at a time, as a verdict writes it (its own transaction),
  // until the broker's accept has removed it.
  std::vector<double> ms;
  for (int i = 0; i < singles; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    outbox.Add({UnitsTestedMessage("line1.station1", Sample(i), NowMs())}, NowMs());
    sender.Nudge();
    int64_t w = 1, a = 0;
    while (w > 0 && Seconds(t0) < 10) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      outbox.Count(&w, &a);
    }
    ms.push_back(Seconds(t0) * 1000.0);
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    std::printf("verdict to accept (outbox row gone), %zu messages: p50 %.1f ms, p95 %.1f ms\n",
                ms.size(), ms[ms.size() / 2], ms[ms.size() * 95 / 100]);
  }
  sender.Stop();
  std::filesystem::remove_all(name.data());
  return waiting == 0 ? 0 : 1;
}
