// The real station windows over a copy of the demo data directory and
// in-memory system services with no board attached, and a simulated
// desktop on which the flash tool would be started. Message boxes are
// answered by the test; the two timers are stopped and ticked by hand.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/main_form.h"
#include "gui/station_windows.h"
#include "platform/absent/absent_hardware.h"
#include "platform/sim/memory_ini_files.h"
#include "platform/sim/memory_registry.h"
#include "platform/sim/memory_shared_memory.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_desktop.h"
#include "station/station.h"
#include "support/temp_dir.h"

// The build names the source tree: __FILE__ may be relative to wherever the
// compiler ran (a compiler cache or the generator can make it so).
inline std::string DemoDirectory() {
  return (std::filesystem::path(STATION_SOURCE_DIR) / "demo").string();
}

class GuiStation {
 public:
  struct Box {
    std::string text, caption;
    MessageButtons buttons;
  };

  explicit GuiStation(std::vector<std::string> positional = {"data"}) {
    std::filesystem::copy(DemoDirectory(), dir.File("data"));
    platform.clock = &clock;
    platform.registry = &registry;
    platform.sharedMemory = &sharedMemory;
    platform.ftDriver = &driver;
    platform.deviceNodes = &nodes;
    platform.windows = &desktop;
    platform.iniFiles = &ini;
    windows = std::make_unique<StationWindows>(platform);
    // The program lives in the temporary directory, so "data" is the copy.
    failure = windows->Create({dir.File("station"), positional});
    if (failure) return;
    Main().SetMessageBoxHookForTesting(
        [this](const std::string& text, const std::string& caption, MessageButtons buttons) {
          boxes.push_back({text, caption, buttons});
          if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
          if (answers.empty()) return MessageAnswer::Yes;
          MessageAnswer a = answers.front();
          answers.pop_front();
          return a;
        });
    Timer("ActionTimer")->stop();
    Timer("USBLink")->stop();
  }

  TMainForm& Main() { return windows->MainForm(); }
  Station& S() { return windows->GetStation(); }
  template <class T>
  T* Find(const char* name) {
    return Main().findChild<T*>(name);
  }
  QTimer* Timer(const char* name) { return Find<QTimer>(name); }

  // One tick of the action timer, through its own signal.
  void Tick() { QMetaObject::invokeMethod(Timer("ActionTimer"), "timeout", Qt::DirectConnection); }

  TempDir dir;
  SimClock clock;
  MemoryRegistry registry;
  MemorySharedMemory sharedMemory;
  AbsentFtDriver driver;
  UnmanagedDeviceNodes nodes;
  SimDesktop desktop;
  MemoryIniFiles ini;
  Platform platform;
  std::unique_ptr<StationWindows> windows;
  std::optional<StartupFailure> failure;
  std::vector<Box> boxes;
  std::deque<MessageAnswer> answers;
};

// Runs `act` on the modal window once one is open (it is called from the
// modal window's own event loop). Gives up after about five seconds so that
// a window that never opens fails the test instead of hanging it.
inline void WhenModal(std::function<void(QWidget*)> act, int attemptsLeft = 500) {
  QTimer::singleShot(attemptsLeft == 500 ? 0 : 10, [act, attemptsLeft] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      act(modal);
    } else if (attemptsLeft > 0) {
      WhenModal(act, attemptsLeft - 1);
    }
  });
}
