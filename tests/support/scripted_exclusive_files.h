// Exclusive opens of real files with a script of refusals: FailNext
// refusals, then opens succeed unless Busy. Every descriptor handed out
// is kept so a test can tell that the file was released.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/exclusive_file.h"
#include "support/descriptors.h"

class ScriptedExclusiveFiles : public ExclusiveFiles {
 public:
  int OpenExclusive(const std::string& path) override {
    ++Attempts;
    if (OnAttempt) OnAttempt(Attempts);
    if (FailNext > 0) {
      --FailNext;
      return -1;
    }
    if (Busy) return -1;
    int fd = Provide ? Provide(path) : OpenReadWrite(path);
    if (fd >= 0) Opened.push_back(fd);
    return fd;
  }

  // True when no descriptor handed out is still open.
  bool AllReleased() const {
    for (int fd : Opened)
      if (DescriptorOpen(fd)) return false;
    return true;
  }

  int Attempts = 0;
  int FailNext = 0;
  bool Busy = false;
  std::vector<int> Opened;
  // Supplies the descriptor in place of opening the path.
  std::function<int(const std::string&)> Provide;
  std::function<void(int attempt)> OnAttempt;
};
