// A throwaway PostgreSQL server for one test: a fresh cluster in a
// temporary folder, listening only on a Unix socket there, stopped and
// removed at the end. As root (CI) the server runs as the postgres user,
// since the server refuses to run as root.
#pragma once

#include <string>

#include "support/temp_dir.h"

class PgCluster {
 public:
  PgCluster();
  ~PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  // Empty when the cluster is up, else what went wrong.
  const std::string& Problem() const { return problem_; }
  bool Start();
  bool Stop();
  // A connection string for the test database (password-less, local socket).
  std::string ConnectionString() const { return ConnectionString("station"); }
  // The same for another role (it needs no password either).
  std::string ConnectionString(const std::string& user) const;

 private:
  bool Run(const std::string& command);

  TempDir dir_;
  std::string bin_;
  std::string runAs_;  // "runuser -u postgres -- " as root, else empty
  std::string problem_;
  bool running_ = false;
#ifdef _WIN32
  // Under Wine (pg_cluster_windows.cpp): the cluster's folder as this
  // program and as the Linux side see it, and its TCP port.
  std::string winDir_, unixDir_;
  int port_ = 0;
#endif
};

// The server programs (initdb, pg_ctl) of an installed PostgreSQL, or "".
std::string PgBinDir();
