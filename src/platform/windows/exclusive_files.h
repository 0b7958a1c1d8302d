// Exclusive opens on Windows: the C runtime's share mode denies every
// other reader and writer, other programs included, until the descriptor
// is closed.
#pragma once

#include "platform/exclusive_file.h"

class WindowsExclusiveFiles : public ExclusiveFiles {
 public:
  int OpenExclusive(const std::string& path) override;
};
