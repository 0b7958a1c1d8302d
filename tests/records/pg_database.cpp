// PgDatabase: one shared server per test program, a database per case.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "pg_cluster.h"
#include "records/pg_db.h"

namespace {

// Starts the server with the first case that asks for it and removes it
// once the program's cases are done (before main returns: not from a
// static's destructor, which a forked child could run too).
class SharedServer : public ::testing::Environment {
 public:
  PgCluster& Cluster() {
    if (!cluster_) cluster_ = std::make_unique<PgCluster>();
    return *cluster_;
  }
  void TearDown() override { cluster_.reset(); }

 private:
  std::unique_ptr<PgCluster> cluster_;
};

SharedServer* const shared =
    static_cast<SharedServer*>(::testing::AddGlobalTestEnvironment(new SharedServer));

// Names go into SQL as identifiers: only the plain ones the tests use.
bool PlainName(const std::string& name) {
  if (name.empty() || name.size() > 63) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

std::unique_ptr<PgDb> ConnectAdmin(std::string* error) {
  PgCluster& cluster = shared->Cluster();
  if (!cluster.Problem().empty()) {
    *error = cluster.Problem();
    return nullptr;
  }
  return PgDb::Connect(cluster.ConnectionString(), error);
}

}  // namespace

PgDatabase::PgDatabase() {
  static std::atomic<int> count{0};
  std::string error;
  auto admin = ConnectAdmin(&error);
  if (!admin) {
    problem_ = "the shared server: " + error;
    return;
  }
  const std::string name = "case_" + std::to_string(++count);
  if (!admin->Exec("CREATE DATABASE " + name, {})) {
    problem_ = "cannot make the case's database: " + admin->Error();
    return;
  }
  name_ = name;
}

PgDatabase::~PgDatabase() {
  std::string error;
  auto admin = name_.empty() && roles_.empty() ? nullptr : ConnectAdmin(&error);
  if (!admin) {
    if (!error.empty()) ADD_FAILURE() << "the shared server, at a case's end: " << error;
    return;
  }
  // The database first: the rights granted in it go with it, and a role
  // with rights left cannot be dropped. FORCE ends connections a failed
  // case left open.
  if (!name_.empty() && !admin->Exec("DROP DATABASE " + name_ + " WITH (FORCE)", {}))
    ADD_FAILURE() << "cannot drop the case's database: " << admin->Error();
  for (const std::string& role : roles_)
    if (!admin->Exec("DROP ROLE IF EXISTS " + role, {}))
      ADD_FAILURE() << "cannot drop role " << role << ": " << admin->Error();
}

std::string PgDatabase::ConnectionString(const std::string& user) const {
  return shared->Cluster().ConnectionString(user, name_);
}

void PgDatabase::DropRolesAtEnd(const std::vector<std::string>& roles) {
  for (const std::string& role : roles) {
    if (PlainName(role))
      roles_.push_back(role);
    else
      ADD_FAILURE() << "not a plain role name: " << role;
  }
}
