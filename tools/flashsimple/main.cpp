// flashsimple-sim: stand-in for the flash programming tool (see
// flash_simple_windows.h for its windows and sim_options.h for its
// environment).
#include <QApplication>
#include <string>

#include "flash_simple_windows.h"
#include "flashtool/flash_tool_paths.h"
#include "sim_options.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);  // the main window's close decides
  SimOptions options = SimOptions::FromEnvironment();
  SimLog(options, "started pid " + std::to_string(QCoreApplication::applicationPid()) +
                      " arguments " + std::to_string(argc - 1));
  FlashSimpleWindows windows(options, FlashToolPathsFromEnvironment());
  windows.Show();
  int rc = app.exec();
  SimLog(options, "exit");
  return rc;
}
