// Starts another program the way a desktop launcher would: the program
// alone, without a shell or arguments, in the station's environment with
// accessibility switched on for it, so its windows can be driven. Children
// are reaped as they end.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ProgramStarter {
 public:
  // False when the program could not be started (missing, not
  // executable).
  bool Start(const std::string& path);
  // Collects children that have ended; never waits.
  void Reap();
  // Children started and not yet reaped.
  const std::vector<pid_t>& Children() const { return children_; }

 private:
  std::vector<pid_t> children_;
};
