// What creating the main window prepares: the registry settings, the last
// serial number, the window's size and place, the first stage, the shared
// segment, the data file paths and the product configuration.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "station/startup_failure.h"
#include "station/station_registry.h"

struct Station;

struct StartupArguments {
  std::string ProgramPath;              // the program file's own path
  std::vector<std::string> Positional;  // command-line parameters, options removed
};

// Runs the start-up steps in order. Returns the message to show before
// ending the process, or nothing when the station is ready.
std::optional<StartupFailure> FormCreate(Station& s, const StartupArguments& args);

// The main window's left edge: centres a 640-pixel area on the screen.
int MainWindowLeft(int screenWidth);

// "&Advanced": toggles between the full and the compact window (the
// view knows their heights).
void EngineerButtonClick(Station& s);
