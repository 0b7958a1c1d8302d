// Renders the main window, expanded and with the first variant chosen, over
// a data directory and in-memory system services, into a PNG file.
#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <cstdio>

#include "gui/main_form.h"
#include "gui/station_windows.h"
#include "platform/absent/absent_hardware.h"
#include "platform/sim/memory_registry.h"
#include "platform/sim/memory_shared_memory.h"
#include "platform/sim/sim_clock.h"
#include "sequence/startup.h"
#include "station/product_config_loader.h"
#include "station/station.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // QApplication has already taken Qt's own options, such as -platform, out of argc and argv, so
  // exactly the two paths must be left here.
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_shot <data directory> <output.png>\n");
    return 2;
  }
  SimClock clock;
  MemoryRegistry registry;
  registry.UserKeys[kStationKey][kSerialNumberValue] = {true, "000004"};
  MemorySharedMemory sharedMemory;
  AbsentFtDriver driver;
  UnmanagedDeviceNodes nodes;
  // Platform holds bare pointers, so the services are declared before the windows that use them
  // and outlive them.
  Platform platform;
  platform.clock = &clock;
  platform.registry = &registry;
  platform.sharedMemory = &sharedMemory;
  platform.ftDriver = &driver;
  platform.deviceNodes = &nodes;

  StationWindows windows(platform);
  if (auto failure = windows.Create({argv[0], {argv[1]}})) {
    std::fprintf(stderr, "%s: %s\n", failure->Caption.c_str(), failure->Text.c_str());
    return 1;
  }
  TMainForm& form = windows.MainForm();
  auto* list = form.findChild<QComboBox*>("SelConfig");
  list->setCurrentIndex(0);
  // Qt emits activated for a user's choice, not for setCurrentIndex, so the station is told of the
  // pick by a direct call with the same index.
  SelConfigSelect(windows.GetStation(), 0);
  EngineerButtonClick(windows.GetStation());
  form.show();
  // No event loop runs here; this one pass delivers the pending events before the window is
  // grabbed.
  app.processEvents();
  if (!form.grab().save(argv[2])) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
