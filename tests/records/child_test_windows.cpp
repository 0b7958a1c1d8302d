/*
 * Runs one test of this same program in a child process and returns its exit code, passing the
 * value through an environment variable.
 */
#include "child_test_windows.h"

#include <windows.h>

int RunChildTest(const std::string& test, const char* variable, const std::string& value) {
  char self[MAX_PATH] = {};
  if (!GetModuleFileNameA(nullptr, self, MAX_PATH)) return -1;
  std::string line =
      "\"" + std::string(self) + "\" --gtest_filter=" + test + " --gtest_also_run_disabled_tests";
  // The child gets a copy of this process's environment when it is created, so the variable is set
  // before the start and can be removed right after it.
  SetEnvironmentVariableA(variable, value.c_str());
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &process);
  SetEnvironmentVariableA(variable, nullptr);
  if (!started) return -1;
  CloseHandle(process.hThread);
  DWORD code = 0;
  const bool ended = WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(process.hProcess, &code);
  // A child that outlasts the two minutes is ended, so it does not linger after the -1.
  if (!ended) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hProcess);
  return ended ? static_cast<int>(code) : -1;
}
