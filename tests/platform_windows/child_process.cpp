/*
 * Starts this same program again with "--child" and lets the owner wait for it or end it. process_
 * stays null when the start fails, and the other methods check that first. The destructor ends a
 * child that still runs before it closes the handle.
 */
#include "child_process.h"

namespace {

// One argument quoted for the command line: the paths here hold no quotes.
std::string Quoted(const std::string& argument) { return "\"" + argument + "\""; }

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments) {
  char self[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  // A path too long for the buffer is cut and reported with the buffer's full size, so that length
  // counts as a failure.
  if (length == 0 || length >= sizeof self) return;
  std::string line = Quoted(self) + " --child";
  for (const std::string& argument : arguments) line += " " + Quoted(argument);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcessA takes the command line as a writable, null-terminated buffer.
  std::vector<char> command(line.begin(), line.end());
  command.push_back('\0');
  if (!CreateProcessA(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info)) {
    return;
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;
}

ChildProcess::~ChildProcess() {
  if (!process_) return;
  // A timeout of 0 only asks whether the child still runs.
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) Terminate();
  CloseHandle(process_);
}

int ChildProcess::Wait(DWORD timeoutMs) {
  if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  return GetExitCodeProcess(process_, &code) ? static_cast<int>(code) : -1;
}

void ChildProcess::Terminate() {
  if (!process_) return;
  TerminateProcess(process_, 99);
  // TerminateProcess returns before the child is gone; after this wait its files are closed as
  // well.
  WaitForSingleObject(process_, INFINITE);
}
