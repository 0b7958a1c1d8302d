// Starts another program the way a desktop launcher would: the program
// alone, without a shell or arguments, in the station's environment with
// accessibility switched on for it, so its windows can be driven. Each
// child is collected the moment it ends, whatever the station is doing,
// so none is ever left behind as a defunct process.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

class ProgramStarter {
 public:
  ProgramStarter();
  ~ProgramStarter();
  ProgramStarter(const ProgramStarter&) = delete;
  ProgramStarter& operator=(const ProgramStarter&) = delete;

  // False when the program could not be started (missing, not
  // executable).
  bool Start(const std::string& path);
  // Children started that have not yet ended.
  std::vector<pid_t> Children() const;

  struct Started;  // the children, shared with the threads that collect them

 private:
  std::shared_ptr<Started> started_;
};
