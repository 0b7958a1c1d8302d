// Opening an existing file for reading and writing so that no other
// station or program can use it while it is open.
#pragma once

#include <string>

class ExclusiveFiles {
 public:
  virtual ~ExclusiveFiles() = default;
  // A file descriptor open for reading and writing that holds the file
  // exclusively until it is closed, or -1 (missing, no access, in use).
  // Never creates the file.
  virtual int OpenExclusive(const std::string& path) = 0;
};
