// The station program: `station [data directory] [anything: show the log]
// [--board=sim|hardware] [--d2xx-library=PATH]`.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/backends.h"
#include "gui/main_form.h"
#include "gui/qt_text.h"
#include "gui/station_windows.h"
#include "station/command_line.h"
#include "station/startup.h"
#include "station/station.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName("Vostrane USB Maufacturing Set Up");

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
  backends->Log = [&station](const std::string& text) {
    station.Diag.DiagPrintf("%s", text.c_str());
  };
  windows.MainForm().show();
  return app.exec();
}
