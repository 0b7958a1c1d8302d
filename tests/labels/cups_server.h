// A CUPS scheduler of the test's own: cupsd in a temporary folder, on a
// Unix socket and 127.0.0.1, with queues whose device is a file, so that
// what the station printed can be read back.
#pragma once

#include <string>

#include "support/temp_dir.h"

class CupsServer {
 public:
  CupsServer();  // starts cupsd; Error() says why when it could not
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  const std::string& Error() const { return error_; }
  // The value for CUPS_SERVER.
  std::string Socket() const { return dir_.File("cups.sock"); }
  // Adds an enabled queue printing PDF into a file; returns the file.
  std::string AddQueue(const std::string& name);
  // cupsdisable / cupsenable.
  bool SetEnabled(const std::string& name, bool enabled);

 private:
  static std::string Admin(const std::string& command, int* status);

  TempDir dir_;
  int pid_ = -1;
  std::string error_;
};

// Runs a shell command; its standard output (and error, with 2>&1 in it).
std::string CommandOutput(const std::string& command, int* status = nullptr);
// A path in single quotes for the shell.
std::string Quoted(const std::string& text);
