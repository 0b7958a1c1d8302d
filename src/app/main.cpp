// The station program: `station [data directory] [anything: show the log]
// [--board=sim|hardware] [--d2xx-library=PATH] [--records=PATH] [--records-server]`.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/backends.h"
#include "app/data_folder_copy.h"
#include "app/station_lock.h"
#ifdef STATION_RUN_RECORDS
#include "app/records_startup.h"
#include "records/record_paths.h"
#include "records/recorder/station_records.h"
#endif
#ifdef STATION_RECORDS_WINDOW
#include "gui/records_form.h"
#endif
#ifdef STATION_LABELS
#include "app/station_labels.h"
#include "gui/operator_sign_in.h"
#include "sequence/engine.h"
#endif
#include <QTimer>

#include "gui/application_title.h"
#include "gui/board_sim_panel.h"
#include "gui/main_form.h"
#include "gui/qt_text.h"
#include "gui/records_status_line.h"
#include "gui/station_windows.h"
#include "gui/stop_requests.h"
#include "sequence/startup.h"
#include "sim/simulated_bench.h"
#include "station/command_line.h"
#include "station/data_paths.h"
#include "station/station.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SetApplicationTitle();

  // Qt has taken its own options out; what is left is the station's.
  std::vector<std::string> arguments;
  const QStringList given = QApplication::arguments();
  for (qsizetype i = 1; i < given.size(); ++i) arguments.push_back(FromQt(given[i]));
  CommandLine line = ParseCommandLine(arguments, std::getenv("STATION_BOARD"));
  if (!line.Error.empty()) {
    std::fprintf(stderr, "station: %s\n", line.Error.c_str());
    return 2;
  }

#ifdef _WIN32
  // Nothing is written into the program's own folder (Program Files).
  if (!line.Positional.empty()) {
    line.Positional[0] = UserCopyOfDataFolder(FromQt(QApplication::applicationDirPath()),
                                              line.Positional[0], UserStationFolder());
  }
#endif
  StartupArguments startup{FromQt(QApplication::applicationFilePath()), line.Positional};
  const DataDirectory data = ResolveDataDirectory(
      startup.ProgramPath, line.Positional.empty() ? nullptr : &line.Positional[0]);
  const std::string dataFolder = data.Drive + data.Dir;
  std::string lockNote;
  const std::unique_ptr<StationLock> lock = StationLock::Take(dataFolder, &lockNote);
  if (!lock) {
    std::fprintf(stderr, "station: another station runs on the data folder %s\n",
                 dataFolder.c_str());
    QMessageBox box(QMessageBox::Warning, "Station already running",
                    ToQt(StationLock::RefusedText(dataFolder)), QMessageBox::Ok);
    box.exec();
    return 1;
  }
  if (!lockNote.empty()) std::fprintf(stderr, "station: %s\n", lockNote.c_str());

  std::unique_ptr<Backends> backends = MakeBackends(line.Board, line.VendorLibrary);
  StationWindows windows(backends->AsPlatform());
  if (auto failure = windows.Create(startup)) {
    QMessageBox box(QMessageBox::Critical, ToQt(failure->Caption), ToQt(failure->Text),
                    QMessageBox::Ok);
    box.exec();
    return failure->ExitCode;
  }
  Station& station = windows.GetStation();
  AttachStation(*backends, station, line.Board, FromQt(QApplication::applicationDirPath()));
  std::string closingNotice;
#ifdef STATION_RUN_RECORDS
  // The forwarder's thread must not write to the log window: its lines go
  // to standard error.
  const auto log = [](const std::string& text) {
    std::fprintf(stderr, "station: %s\n", text.c_str());
  };
  std::unique_ptr<RecordsStartup> records = StartRecords(station, line, log);
#ifdef STATION_LABELS
  // Labels are made from the saved records: without records, none.
  std::unique_ptr<StationLabels> labels =
      records ? StationLabels::Start(dataFolder, &windows.MainForm(), log) : nullptr;
  if (labels) labels->Follow(records->Local->Recorder(), &records->Local->Store());
  // Declared after the labels, so it goes first.
  std::unique_ptr<OperatorSignIn> signIn =
      labels ? labels->StartSignIn(&windows.MainForm(), [&station] { return !EngineIdle(station); })
             : nullptr;
  const auto stopLabels = [&labels] {
    if (labels) labels->Stop();
  };
#else
  const auto stopLabels = [] {};
#endif
  // However the station ends (its window closed, a signal, the session's
  // end), a run under way is recorded as abandoned and no record is lost.
  StopRequests stops([&windows, &records, &closingNotice, log, stopLabels] {
    windows.MainForm().SetStation(nullptr);  // no tick acts any more
    stopLabels();                            // before the records close: no note after them
    if (records) closingNotice = records->Close(log);
  });
  if (records) {
    // Owned by the main window, which outlives the records: they stop
    // telling it of changes as they go.
    auto* statusLine =
        new RecordsStatusLine(&windows.MainForm(), [&records] { return records->StatusText(); });
    records->SetOnStatusChanged([statusLine] { statusLine->Changed(); });
  }
#ifdef STATION_RECORDS_WINDOW
  std::unique_ptr<TRecordsForm> recordsForm;
  if (records) {
    const std::string recordsPath = records->Local->Path();
    // The line views read the line's server only when this station forwards to it.
    const char* server = records->Forwarder ? std::getenv(kRecordsServerVariable) : nullptr;
    const std::string lineServer = server ? server : "";
#ifdef STATION_LABELS
    // A line that prints labels reprints them from the Records window too.
    const auto offerReprint = [&labels](TRecordsForm& form) {
      if (labels && labels->Settings())
        form.SetLabelPrinter([&labels](const RunRecord& run) { labels->Reprint(run); });
    };
#else
    const auto offerReprint = [](TRecordsForm&) {};
#endif
    windows.MainForm().SetRecordsOpener([&recordsForm, recordsPath, lineServer, offerReprint] {
      if (!recordsForm) {
        recordsForm = std::make_unique<TRecordsForm>(recordsPath);
        recordsForm->SetLineServer(lineServer);
        offerReprint(*recordsForm);
      }
      recordsForm->Refresh();
      recordsForm->show();
      recordsForm->raise();
    });
  }
#endif
#else
  StopRequests stops([&windows] { windows.MainForm().SetStation(nullptr); });
#endif
  windows.MainForm().show();
#ifdef STATION_LABELS
  // Who is at the station, asked once the window is there.
  if (signIn) QTimer::singleShot(0, signIn->OperatorName, [&signIn] { signIn->Ask(); });
#endif
  // On the simulated bench the board itself sits beside the station.
  std::unique_ptr<BoardSimPanel> simPanel;
  if (backends->simBench) {
    simPanel = std::make_unique<BoardSimPanel>(*backends->simBench);
    simPanel->ShowBeside(&windows.MainForm());
  }
  const int code = app.exec();
  if (!closingNotice.empty() && !stops.BySystem())
    ShowNoticeAfterClose("Board run records", ToQt(closingNotice));
  return code;
}
