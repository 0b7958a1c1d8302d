// A station's records and bus without the bench: saves COUNT run records
// (alternately passed and failed) into a record file as the recorder does,
// each with its run's beginning first, and waits until the broker has
// accepted every message. Built for Windows too: scripts/test-windows-bus.sh
// runs it under Wine against a Linux RabbitMQ node.
//   bus_runs DATA_DIR RECORDS_FILE COUNT
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/factory_bus_startup.h"
#include "bus/outbox.h"
#include "records/record_schema.h"
#include "records/recorder/run_recorder.h"
#include "records/sqlite_db.h"

namespace {
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bus_runs DATA_DIR RECORDS_FILE COUNT\n");
    return 2;
  }
  const std::string path = argv[2];
  const int count = std::atoi(argv[3]);
  std::string error;
  std::unique_ptr<FactoryBus> bus = FactoryBus::FromSettings(argv[1], NowMs, &error);
  auto db = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
  if (!bus || !db || !MigrateRecords(*db, &error)) {
    std::fprintf(stderr, "bus_runs: %s\n", error.empty() ? "no bus settings" : error.c_str());
    return 1;
  }
  RecordStore store(*db, bus->AlsoInSave());
  RunRecorder recorder(store, "bus-runs", StationProgramVersion(), NowMs);
  bus->Start(path, recorder, *db);
  for (int i = 0; i < count; ++i) {
    RunRecord r;
    r.Id = NewRecordId();
    r.Station = "bus-runs";
    r.StartedAt = FormatUtc(NowMs());
    r.Sequence = kRetestSequenceName;
    r.PartNumber = "DK-1";
    recorder.OnBegun(r);
    r.Stages = {{"Start & test the board", 300}, {"Check the link", 4200}};
    r.SerialWritten = 900 + i;
    r.EndedAt = FormatUtc(NowMs() + 4500);
    r.Verdict = i % 2 ? verdict::kFailed : verdict::kPassed;
    r.FailureReason = i % 2 ? "No hopper" : "";
    if (!store.Save(r)) {
      std::fprintf(stderr, "bus_runs: %s\n", store.Error().c_str());
      return 1;
    }
    if (recorder.OnSaved) recorder.OnSaved(r);
  }
  Outbox outbox(*db, 1 << 30);
  int64_t waiting = 1, setAside = 0;
  for (int i = 0; i < 600 && waiting > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    outbox.Count(&waiting, &setAside);
  }
  const std::string status = bus->StatusText();
  bus->Close();
  std::printf("%d runs saved, %lld messages waiting %s\n", count, static_cast<long long>(waiting),
              status.c_str());
  return waiting == 0 ? 0 : 1;
}
