// Renders the station window with the simulated board's panel beside it:
// a Lite board under retest, halfway through its switch check with
// switch 1 held down. The station runs on a copy of the data directory,
// with the registry and shared memory in memory, so nothing of the user's
// is touched. The picture is taken from the screen, so the windows stand
// where they would on the operator's display.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "gui/board_sim_panel.h"
#include "gui/main_form.h"
#include "gui/station_windows.h"
#include "platform/sim/memory_registry.h"
#include "platform/sim/memory_shared_memory.h"
#include "platform/sim/sim_clock.h"
#include "sequence/startup.h"
#include "sim/simulated_bench.h"
#include "station/product_config_loader.h"
#include "station/station.h"

namespace {

// Lets the station's timers run until `done` holds; false after timeoutMs.
bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
  constexpr int kStepMs = 20;
  for (int waited = 0; waited < timeoutMs; waited += kStepMs) {
    if (done()) return true;
    QEventLoop loop;
    QTimer::singleShot(kStepMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}

int Fail(const char* what) {
  std::fprintf(stderr, "sim_panel_shot: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: sim_panel_shot <data directory> <output.png>\n");
    return 2;
  }
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path work = fs::temp_directory_path() / ("sim_panel_shot." + std::to_string(getpid()));
  fs::remove_all(work, error);
  fs::create_directories(work, error);
  fs::copy(argv[1], work / "data", fs::copy_options::recursive, error);
  if (error) return Fail("cannot copy the data directory");

  int status = 0;
  {
    SimClock clock;  // only the serial number file's retries would sleep
    MemoryRegistry registry;
    registry.UserKeys[kStationKey][kSerialNumberValue] = {true, "000004"};
    MemorySharedMemory sharedMemory;
    SimulatedBench world;
    world.AttachClock(clock);
    world.Board.Values.SerialNumber = 4;  // a Lite board numbered before
    Platform platform;
    platform.clock = &clock;
    platform.registry = &registry;
    platform.sharedMemory = &sharedMemory;
    platform.ftDriver = &world.Bus;
    platform.deviceNodes = &world.Nodes;

    StationWindows windows(platform);
    if (auto failure = windows.Create({(work / "station").string(), {"data"}})) {
      std::fprintf(stderr, "%s: %s\n", failure->Caption.c_str(), failure->Text.c_str());
      status = 1;
    } else {
      TMainForm& form = windows.MainForm();
      form.SetMessageBoxHookForTesting(
          [](const std::string&, const std::string&, MessageButtons b) {
            return b == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
          });
      form.show();
      BoardSimPanel panel(world);
      panel.ShowBeside(&form);
      auto* comment = form.findChild<QLabel*>("Comment");
      auto* progress = form.findChild<QPlainTextEdit*>("Progress");
      auto click = [](QAbstractButton* button) { button->click(); };

      click(panel.findChild<QAbstractButton*>("LiteCheck"));
      auto* list = form.findChild<QComboBox*>("SelConfig");
      const int lite = list->findText("DN-2030");
      list->setCurrentIndex(lite);
      SelConfigSelect(windows.GetStation(), lite);
      click(form.findChild<QPushButton*>("RetestButton"));
      const bool ran =
          RunUntil([&] { return comment->text().startsWith("Testing an already"); }, 5000) &&
          (click(form.findChild<QPushButton*>("RetestButton")), true) &&
          RunUntil([&] { return comment->text() == "Manual switch check"; }, 60000) &&
          (click(panel.findChild<QAbstractButton*>("Switch1Button")), true) &&
          RunUntil([&] { return progress->toPlainText().startsWith("Release switch 1"); }, 5000);
      if (!ran) {
        status = Fail("the board did not reach the switch check");
      } else {
        // Shown with the red LED lit.
        RunUntil([&] { return panel.findChild<QWidget*>("RedLed")->property("lit").toBool(); },
                 2000);
        QApplication::processEvents();
        const QRect area =
            form.frameGeometry().united(panel.frameGeometry()).adjusted(-8, -8, 8, 8);
        QPixmap shot =
            form.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        if (shot.isNull() || !shot.save(argv[2])) status = Fail("cannot grab or write the picture");
      }
    }
  }
  fs::remove_all(work, error);
  return status;
}
