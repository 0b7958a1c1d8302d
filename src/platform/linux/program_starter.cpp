#include "platform/linux/program_starter.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

extern char** environ;

namespace {
// Qt keeps its windows off the accessibility bus unless the desktop says
// an assistive program runs; the program is told to join it anyway.
constexpr const char* kAccessibilityOn[] = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
                                            "QT_ACCESSIBILITY=1"};

bool Named(const char* entry, const char* assignment) {
  const char* eq = std::strchr(assignment, '=');
  size_t n = static_cast<size_t>(eq - assignment) + 1;  // name and "="
  return std::strncmp(entry, assignment, n) == 0;
}
}  // namespace

void ProgramStarter::Reap() {
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [](pid_t child) {
                                   int status = 0;
                                   pid_t r = ::waitpid(child, &status, WNOHANG);
                                   return r == child || r < 0;
                                 }),
                  children_.end());
}

bool ProgramStarter::Start(const std::string& path) {
  Reap();
  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e) env.push_back(*e);
  for (const char* on : kAccessibilityOn) {
    bool present = std::any_of(env.begin(), env.end(), [&](const char* e) { return Named(e, on); });
    if (!present) env.push_back(const_cast<char*>(on));
  }
  env.push_back(nullptr);
  std::string program = path;
  char* argv[] = {program.data(), nullptr};

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // The station's open devices and files are none of the program's
  // business, nor should a lock of ours live on in it.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  pid_t child = 0;
  int rc = ::posix_spawn(&child, program.c_str(), &actions, &attr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;
  children_.push_back(child);
  return true;
}
