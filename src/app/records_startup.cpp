/*
 * Assembles the recording of board runs at start-up and takes it apart at close. StartRecords
 * opens the local record file and hangs the optional factory bus and server forwarder on its
 * recorder; having no path or a file that does not open makes it return null, while trouble with
 * the other two is logged and passed over. Close lets the local records finish first, while what
 * listens to them still exists, and destroys them last. A null Local marks the closed state that
 * Close and StatusText test.
 */
#include "app/records_startup.h"

#include <chrono>
#include <cstdlib>

#include "records/forwarder.h"
#include "records/record_paths.h"
#include "records/recorder/records_status.h"
#include "records/recorder/run_context.h"
#include "records/recorder/station_records.h"
#include "station/station.h"

#ifdef STATION_FACTORY_BUS
#include "app/factory_bus_startup.h"
#endif

// Defaulted here because the header only forward-declares what the unique_ptr members point to,
// and destroying them needs the complete types.
RecordsStartup::RecordsStartup() = default;
RecordsStartup::~RecordsStartup() {
  // After an explicit Close all three pointers are null and this does nothing; otherwise the
  // notice and the log text are dropped.
  Close([](const std::string&) {});
}

std::string RecordsStartup::Close(const std::function<void(const std::string&)>& log) {
  std::string notice;
  if (Local) {
    // Comes before Forwarder goes: the recorder's OnSaved holds a bare pointer to it, so a record
    // saved during this call can still nudge it.
    const StationRecords::Closing closing = Local->Close();
    const std::string count = std::to_string(closing.Waiting) +
                              (closing.Waiting == 1 ? " board run record" : " board run records");
    if (closing.Waiting > 0 && !closing.SpoolPath.empty()) {
      notice = count + " could not be saved in the record file (" + closing.Reason +
               "). They are kept in " + closing.SpoolPath +
               " and go into the record file when the station next starts.";
    } else if (closing.Waiting > 0) {
      notice = count + " could not be saved in the record file (" + closing.Reason +
               ") nor kept anywhere else (" + closing.Error +
               "). Their contents are on the station's standard error.";
    }
    if (!notice.empty()) log(notice);
    if (!closing.Lost.empty()) log("the records not kept, one a line:\n" + closing.Lost);
  }
  Forwarder.reset();
#ifdef STATION_FACTORY_BUS
  if (Bus) Bus->Close();
#endif
  // Bus->Start was handed Local's recorder and database, so the bus is let go before Local
  // destroys them.
  Bus.reset();
  Local.reset();
  return notice;
}

std::string RecordsStartup::StatusText() {
  if (!Local) return {};  // closed
  RecordForwarder::Status server;
  if (Forwarder) server = Forwarder->CurrentStatus();
  // Without a forwarder the text function gets a null pointer, not a default status, so the two
  // cases stay distinct.
  std::string text = RecordsStatusText(Local->Waiting().Waiting(), Local->Waiting().LastError(),
                                       Forwarder ? &server : nullptr);
#ifdef STATION_FACTORY_BUS
  const std::string bus = Bus ? Bus->StatusText() : std::string();
  if (!bus.empty()) text += (text.empty() ? "" : "\n") + bus;
#endif
  return text;
}

void RecordsStartup::SetOnStatusChanged(std::function<void()> changed) {
  RunRecorder& recorder = Local->Recorder();
  // Wraps the handler StartRecords installed instead of replacing it, so a failed save is still
  // logged before changed is called. Local must exist, so this is called before Close.
  recorder.OnError = [log = recorder.OnError, changed](const std::string& e) {
    if (log) log(e);
    changed();
  };
#ifdef STATION_FACTORY_BUS
  if (Bus) Bus->SetOnStatusChanged(changed);
#endif
  if (Forwarder) Forwarder->SetOnStatusChanged(std::move(changed));
}

std::unique_ptr<RecordsStartup> StartRecords(Station& station, const CommandLine& line,
                                             const std::function<void(const std::string&)>& log) {
  const std::string path = line.RecordsPath.empty() ? DefaultRecordsPath() : line.RecordsPath;
  if (path.empty()) {
    log("board runs are not recorded: no folder for the records");
    return nullptr;
  }
  auto records = std::make_unique<RecordsStartup>();
  const auto now = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  // Open takes this hook, so the bus is created before the record file is opened, yet started only
  // at the end, when the recorder and database it needs exist. It stays empty when there is no
  // bus.
  RecordStore::SaveHook alsoInSave;
#ifdef STATION_FACTORY_BUS
  std::string busError;
  records->Bus = FactoryBus::FromSettings(station.DataDir, now, &busError);
  if (!busError.empty()) log("the station is not on the factory bus: " + busError);
  if (records->Bus) alsoInSave = records->Bus->AlsoInSave();
#endif
  std::string error;
  records->Local = StationRecords::Open(station, path, now, &error, alsoInSave);
  if (!records->Local) {
    log("board runs are not recorded: " + error);
    return nullptr;
  }
  for (const std::string& problem : records->Local->SpoolProblems())
    log("records kept at an earlier close are left where they are: " + problem);
  if (records->Local->TakenIn() > 0) {
    log(std::to_string(records->Local->TakenIn()) +
        " board run records kept at the last close are taken into the record file");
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
    // A variable that is set but empty counts as not set; either way recording goes on locally.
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
#ifdef STATION_FACTORY_BUS
  if (records->Bus) {
    records->Bus->Start(path, records->Local->Recorder(), records->Local->Store().Db());
    log("publishing to the factory bus at " + records->Bus->Settings().Address + " " +
        records->Bus->Settings().Target + " as " + records->Bus->Settings().Handle);
  }
#endif
  return records;
}
