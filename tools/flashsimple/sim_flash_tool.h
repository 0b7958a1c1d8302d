// A scripted flash tool on a SimDesktop, showing the windows and buttons
// the station drives, in their order: the main window "FLASHSimple <version>"
// with "FLASH program"; the "FLASH Progress" window whose status text turns
// to "Ready..." after a number of ticks, with "Terminate"; then the final
// message "FLASHSimple" with "OK" or the error window "Operation messages"
// with "Close". It takes the image to program from its settings file the
// way the real tool does; without one its progress window gives way to the
// error window. Closing its main window ends it.
#pragma once

#include <functional>
#include <string>

#include "platform/ini_files.h"
#include "platform/sim/sim_desktop.h"
#include "station/station.h"

class SimFlashTool {
 public:
  struct Script {
    std::string version = "2.10";
    bool errors = false;   // the download ends with the error window
    int programTicks = 3;  // ticks of programming before "Ready"
  };

  SimFlashTool(SimDesktop& desktop, IniFiles& ini, const FlashToolPaths& paths);
  // Becomes the program the desktop starts for paths.ProgramPath.
  void Install();
  // The program starting; a second start while it runs does nothing.
  void Start();
  // Time passing inside the tool.
  void Tick();
  // Stops (or resumes) answering its windows' messages.
  void SetResponding(bool responding);

  bool Running() const;
  Script script;
  // Whether the image named in the settings is there to program; without
  // it, only an empty name counts as missing.
  std::function<bool(const std::string& path)> ImageExists;

  // What the tool did.
  int Starts = 0;
  int Downloads = 0;            // of an image that was there
  std::string ImageProgrammed;  // as read from its settings

  WindowHandle MainWindow = kNoWindow;
  WindowHandle ProgressWindow = kNoWindow;
  WindowHandle StatusText = kNoWindow;
  WindowHandle ResultWindow = kNoWindow;

 private:
  void Program();
  void Terminate();
  void ShowResult(bool errors, const std::string& text);
  void Exit();

  SimDesktop& desktop_;
  IniFiles& ini_;
  FlashToolPaths paths_;
  int ticksLeft_ = 0;
  bool imageMissing_ = false;
};
