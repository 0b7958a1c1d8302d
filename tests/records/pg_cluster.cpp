/*
 * Runs a throwaway PostgreSQL server through its own initdb and pg_ctl, started as shell commands.
 * The constructor finds the programs, creates the cluster and starts it; a failed step leaves its
 * reason in problem_, so callers read Problem() before they connect. running_ tells the destructor
 * whether there is a server to stop.
 */
#include "pg_cluster.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

// A set STATION_PG_BIN is taken as it is; otherwise the newest of versions 17 to 13 with both
// programs wins.
std::string PgBinDir() {
  if (const char* given = std::getenv("STATION_PG_BIN")) return given;
  for (int version = 17; version >= 13; --version) {
    const std::string dir = "/usr/lib/postgresql/" + std::to_string(version) + "/bin";
    if (std::filesystem::exists(dir + "/initdb") && std::filesystem::exists(dir + "/pg_ctl"))
      return dir;
  }
  return {};
}

PgCluster::PgCluster() : bin_(PgBinDir()) {
  if (bin_.empty()) {
    problem_ = "no PostgreSQL server programs installed (scripts/deps.sh installs them)";
    return;
  }
  std::filesystem::create_directories(dir_.File("pg"));
  if (geteuid() == 0) {
    runAs_ = "runuser -u postgres -- ";
    // The server's user must reach its folder inside root's temporary one.
    chmod(dir_.Path().c_str(), 0711);
    // initdb runs as postgres below and has to create pg/data in this folder.
    if (!Run("chown postgres " + dir_.File("pg"))) {
      problem_ = "cannot hand the cluster's folder to the postgres user";
      return;
    }
  }
  if (!Run(runAs_ + bin_ + "/initdb -D " + dir_.File("pg/data") +
           " -A trust -U station -E UTF8 --no-sync > " + dir_.File("initdb.log") + " 2>&1")) {
    problem_ = "initdb failed: " + TempDir::Read(dir_.File("initdb.log"));
    return;
  }
  if (!Start()) problem_ = "the server did not start: " + TempDir::Read(dir_.File("pg/log"));
}

PgCluster::~PgCluster() {
  if (running_) Stop();
}

bool PgCluster::Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// With -w pg_ctl waits for the startup to finish, so a test can connect once this returns true.
bool PgCluster::Start() {
  // No TCP port: only the socket in the cluster's own folder; fsync off,
  // the cluster is thrown away.
  running_ =
      Run(runAs_ + bin_ + "/pg_ctl -D " + dir_.File("pg/data") + " -l " + dir_.File("pg/log") +
          " -w -o \"-k " + dir_.File("pg") + " -c listen_addresses='' -F\" start > /dev/null 2>&1");
  return running_;
}

bool PgCluster::Stop() {
  const bool ok = Run(runAs_ + bin_ + "/pg_ctl -D " + dir_.File("pg/data") +
                      " -m fast -w stop > /dev/null 2>&1");
  // After a failed stop running_ stays true, so the destructor tries again.
  if (ok) running_ = false;
  return ok;
}

std::string PgCluster::ConnectionString(const std::string& user,
                                        const std::string& database) const {
  return "host=" + dir_.File("pg") + " dbname=" + database + " user=" + user + " connect_timeout=5";
}
