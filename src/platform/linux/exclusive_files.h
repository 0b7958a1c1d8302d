// Exclusive opens on Linux: an open-file-description write lock on the
// whole file. Every station takes it, so stations exclude each other; the
// kernel drops it when the descriptor is closed or the process dies, so a
// station that crashes mid-transaction never leaves the file locked.
// Programs that do not lock (an editor) are not kept out.
#pragma once

#include "platform/exclusive_file.h"

class LinuxExclusiveFiles : public ExclusiveFiles {
 public:
  int OpenExclusive(const std::string& path) override;
};
