// The station program: `station [data directory] [anything: show the log]
// [--board=sim|hardware] [--d2xx-library=PATH] [--records=PATH] [--records-server]`.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/backends.h"
#ifdef STATION_RUN_RECORDS
#include "app/records_startup.h"
#include "records/record_paths.h"
#include "records/recorder/station_records.h"
#endif
#ifdef STATION_RECORDS_WINDOW
#include "gui/records_form.h"
#endif
#include "gui/application_title.h"
#include "gui/board_sim_panel.h"
#include "gui/main_form.h"
#include "gui/qt_text.h"
#include "gui/records_status_line.h"
#include "gui/station_windows.h"
#include "sequence/startup.h"
#include "sim/simulated_bench.h"
#include "station/command_line.h"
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

  std::unique_ptr<Backends> backends = MakeBackends(line.Board, line.VendorLibrary);
  StationWindows windows(backends->View());
  StartupArguments startup{FromQt(QApplication::applicationFilePath()), line.Positional};
  if (auto failure = windows.Create(startup)) {
    QMessageBox box(QMessageBox::Critical, ToQt(failure->Caption), ToQt(failure->Text),
                    QMessageBox::Ok);
    box.exec();
    return failure->ExitCode;
  }
  Station& station = windows.GetStation();
  AttachStation(*backends, station, line.Board, FromQt(QApplication::applicationDirPath()));
#ifdef STATION_RUN_RECORDS
  // The forwarder's thread must not write to the log window: its lines go
  // to standard error.
  std::unique_ptr<RecordsStartup> records = StartRecords(
      station, line,
      [](const std::string& text) { std::fprintf(stderr, "station: %s\n", text.c_str()); });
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
    windows.MainForm().SetRecordsOpener([&recordsForm, recordsPath, lineServer] {
      if (!recordsForm) {
        recordsForm = std::make_unique<TRecordsForm>(recordsPath);
        recordsForm->SetLineServer(lineServer);
      }
      recordsForm->Refresh();
      recordsForm->show();
      recordsForm->raise();
    });
  }
#endif
#endif
  windows.MainForm().show();
  // On the simulated bench the board itself sits beside the station.
  std::unique_ptr<BoardSimPanel> simPanel;
  if (backends->simBench) {
    simPanel = std::make_unique<BoardSimPanel>(*backends->simBench);
    simPanel->ShowBeside(&windows.MainForm());
  }
  return app.exec();
}
