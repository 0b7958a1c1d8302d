#include "pg_cluster.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

std::string PgBinDir() {
  if (const char* given = std::getenv("STATION_PG_BIN")) return given;
  for (int version = 17; version >= 13; --version) {
    const std::string dir = "/usr/lib/postgresql/" + std::to_string(version) + "/bin";
    if (std::filesystem::exists(dir + "/initdb") && std::filesystem::exists(dir + "/pg_ctl"))
      return dir;
  }
  return {};
}

namespace {

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// The one server of this test program. A cluster takes seconds to make, a
// database a fraction of one.
class PgServer {
 public:
  PgServer() : bin_(PgBinDir()) {
    if (bin_.empty()) {
      problem_ = "no PostgreSQL server programs installed (scripts/deps.sh installs them)";
      return;
    }
    std::filesystem::create_directories(dir_.File("pg"));
    if (geteuid() == 0) {
      runAs_ = "runuser -u postgres -- ";
      // The server's user must reach its folder inside root's temporary one.
      chmod(dir_.Path().c_str(), 0711);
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
  ~PgServer() {
    if (running_) Stop();
  }
  PgServer(const PgServer&) = delete;
  PgServer& operator=(const PgServer&) = delete;

  const std::string& Problem() const { return problem_; }

  bool Start() {
    // No TCP port: only the socket in the cluster's own folder; fsync off,
    // the cluster is thrown away.
    running_ = Run(runAs_ + bin_ + "/pg_ctl -D " + dir_.File("pg/data") + " -l " +
                   dir_.File("pg/log") + " -w -o \"-k " + dir_.File("pg") +
                   " -c listen_addresses='' -F\" start > /dev/null 2>&1");
    return running_;
  }

  bool Stop() {
    const bool ok = Run(runAs_ + bin_ + "/pg_ctl -D " + dir_.File("pg/data") +
                        " -m fast -w stop > /dev/null 2>&1");
    if (ok) running_ = false;
    return ok;
  }

  // A new, empty database; false when it could not be made.
  bool CreateDatabase(const std::string& name) {
    return Run(bin_ + "/createdb -h " + dir_.File("pg") + " -U station " + name + " > " +
               dir_.File("createdb.log") + " 2>&1");
  }

  std::string CreateDatabaseProblem() const {
    return "createdb failed: " + TempDir::Read(dir_.File("createdb.log"));
  }

  std::string ConnectionString(const std::string& database) const {
    return "host=" + dir_.File("pg") + " dbname=" + database + " user=station connect_timeout=5";
  }

 private:
  TempDir dir_;
  std::string bin_;
  std::string runAs_;  // "runuser -u postgres -- " as root, else empty
  std::string problem_;
  bool running_ = false;
};

// Made by the first test that asks, stopped when the program ends.
PgServer& Server() {
  static PgServer server;
  return server;
}

}  // namespace

PgCluster::PgCluster() {
  static int made = 0;
  PgServer& server = Server();
  problem_ = server.Problem();
  if (!problem_.empty()) return;
  database_ = "test" + std::to_string(++made);
  if (!server.CreateDatabase(database_)) problem_ = server.CreateDatabaseProblem();
}

bool PgCluster::Start() { return Server().Start(); }

bool PgCluster::Stop() { return Server().Stop(); }

std::string PgCluster::ConnectionString() const { return Server().ConnectionString(database_); }
