// A throwaway PostgreSQL server for the tests of one program: a fresh
// cluster in a temporary folder, listening only on a Unix socket there,
// started when the first test asks for it and stopped and removed when the
// program ends. Each PgCluster is one test's part of it: a fresh database
// of its own, so tests never see each other's rows. As root (CI) the server
// runs as the postgres user, since the server refuses to run as root.
#pragma once

#include <string>

class PgCluster {
 public:
  PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  // Empty when the server is up and the database made, else what went wrong.
  const std::string& Problem() const { return problem_; }
  // Stop and start the program's server (every test's database with it).
  bool Start();
  bool Stop();
  // A connection string for this test's database (password-less, local
  // socket).
  std::string ConnectionString() const;

 private:
  std::string database_;
  std::string problem_;
};

// The server programs (initdb, pg_ctl) of an installed PostgreSQL, or "".
std::string PgBinDir();
