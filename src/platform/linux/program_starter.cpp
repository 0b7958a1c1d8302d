#include "platform/linux/program_starter.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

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

struct ProgramStarter::Started {
  mutable std::mutex lock;
  std::vector<pid_t> children;
};

namespace {
// One thread per child waits for it to end and collects it at once. A
// signal handler would have to reap every child of the process (and so
// steal other parts' children) or keep its own async-safe table; a waiting
// thread costs nothing while the program runs and sees only its own
// child. It holds the shared list, not the starter, so a station that
// ends before its tool leaves the thread nothing dangling.
void CollectWhenEnded(pid_t child, std::shared_ptr<ProgramStarter::Started> started) {
  std::thread([child, started = std::move(started)] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const std::lock_guard<std::mutex> hold(started->lock);
    auto& list = started->children;
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
  }).detach();
}
}  // namespace

ProgramStarter::ProgramStarter() : started_(std::make_shared<Started>()) {}
ProgramStarter::~ProgramStarter() = default;

std::vector<pid_t> ProgramStarter::Children() const {
  const std::lock_guard<std::mutex> hold(started_->lock);
  return started_->children;
}

bool ProgramStarter::Start(const std::string& path) {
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
  {
    // Listed before its collector can take it off again.
    const std::lock_guard<std::mutex> hold(started_->lock);
    started_->children.push_back(child);
  }
  CollectWhenEnded(child, started_);
  return true;
}
