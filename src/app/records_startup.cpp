#include "app/records_startup.h"

#include <chrono>
#include <cstdlib>

#include "records/forwarder.h"
#include "records/record_paths.h"
#include "records/recorder/records_status.h"
#include "records/recorder/run_context.h"
#include "records/recorder/station_records.h"
#include "station/station.h"

RecordsStartup::RecordsStartup() = default;
RecordsStartup::~RecordsStartup() = default;

std::string RecordsStartup::StatusText() {
  RecordForwarder::Status server;
  if (Forwarder) server = Forwarder->CurrentStatus();
  return RecordsStatusText(Local->Waiting().Waiting(), Local->Waiting().LastError(),
                           Forwarder ? &server : nullptr);
}

std::unique_ptr<RecordsStartup> StartRecords(Station& station, const CommandLine& line,
                                             const std::function<void(const std::string&)>& log) {
  const std::string path = line.RecordsPath.empty() ? DefaultRecordsPath() : line.RecordsPath;
  if (path.empty()) {
    log("board runs are not recorded: no folder for the records");
    return nullptr;
  }
  auto records = std::make_unique<RecordsStartup>();
  std::string error;
  records->Local = StationRecords::Open(
      station, path,
      [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
      },
      &error);
  if (!records->Local) {
    log("board runs are not recorded: " + error);
    return nullptr;
  }
  RunContext context = StationRunContext(station.ConfigFilePath, line.Board == BoardChoice::Sim
                                                                     ? board_backend::kSimulated
                                                                     : board_backend::kHardware);
  records->Local->Recorder().SetContext(std::move(context));
  records->Local->Recorder().OnError = [log](const std::string& e) {
    log("a board run's record is not in the file yet (kept, saved again every second): " + e);
  };
  if (line.RecordsServer) {
    const char* connection = std::getenv(kRecordsServerVariable);
    if (!connection || !*connection) {
      log(std::string("records stay on this station: ") + kRecordsServerVariable + " is not set");
    } else {
      RecordForwarder::Settings settings;
      settings.LocalPath = path;
      settings.ConnectionString = connection;
      settings.ProgramVersion = StationProgramVersion();
      records->Forwarder = std::make_unique<RecordForwarder>(settings, log);
      RecordForwarder* forwarder = records->Forwarder.get();
      records->Local->Recorder().OnSaved = [forwarder](const RunRecord&) { forwarder->Nudge(); };
    }
  }
  return records;
}
