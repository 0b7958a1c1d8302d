// A problem that ends the station before it starts: main() shows the text
// in a message box with the caption and an OK button, then exits with the
// code. The core itself never ends the process.
#pragma once

#include <string>

struct StartupFailure {
  std::string Text;
  std::string Caption;
  int ExitCode = 0;
};
