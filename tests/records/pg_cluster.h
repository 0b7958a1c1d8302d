// A throwaway PostgreSQL server: a fresh cluster in a temporary folder,
// listening only on a Unix socket there, stopped and removed at the end.
// As root (CI) the server runs as the postgres user, since the server
// refuses to run as root. A test that stops or restarts its server has a
// PgCluster of its own; the others take a PgDatabase on the program's one
// shared server, which saves an initdb and a start for each of them.
#pragma once

#include <string>
#include <vector>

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
  // The same for another role (it needs no password either) and database.
  std::string ConnectionString(const std::string& user,
                               const std::string& database = "postgres") const;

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

// A fresh database of one test case's own on the program's shared server,
// which starts with the first of them and is removed when the program's
// cases are done; the database goes when the case ends. Roles belong to the
// whole server, not to a database: those a case makes are named to
// DropRolesAtEnd, so the next case can make them again.
class PgDatabase {
 public:
  PgDatabase();
  ~PgDatabase();
  PgDatabase(const PgDatabase&) = delete;
  PgDatabase& operator=(const PgDatabase&) = delete;

  // Empty when the database is there, else what went wrong.
  const std::string& Problem() const { return problem_; }
  std::string ConnectionString() const { return ConnectionString("station"); }
  std::string ConnectionString(const std::string& user) const;
  void DropRolesAtEnd(const std::vector<std::string>& roles);

 private:
  std::string name_;
  std::string problem_;
  std::vector<std::string> roles_;
};

// The server programs (initdb, pg_ctl) of an installed PostgreSQL, or "".
std::string PgBinDir();
