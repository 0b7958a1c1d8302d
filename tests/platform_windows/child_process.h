// A second process for the Windows backend tests: this test program again,
// started with "--child <role> <arguments>", so that what one process does
// is seen from another for real.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class ChildProcess {
 public:
  // Starts the child; Started() tells whether it runs.
  explicit ChildProcess(const std::vector<std::string>& arguments);
  // Ends a child that still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  // Waits for the child to end by itself (at most timeoutMs, a guard
  // against a test that would otherwise hang) and gives its exit code, or
  // -1 when it did not end.
  int Wait(DWORD timeoutMs = 60000);
  // Ends the child at once, as a crash or the task manager would.
  void Terminate();

 private:
  HANDLE process_ = nullptr;
};

// The roles a child can play (main.cpp hands "--child" runs to this). The
// Windows test command also uses "wait-window" to see the installed
// station's main window.
int RunChildRole(int argc, char** argv);
