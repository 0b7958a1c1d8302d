/*
 * Runs one database read at a time on a detached thread and passes the outcome back through a
 * mutex-guarded box both sides own: Start makes it, the thread fills it, Take empties and drops
 * it.
 */
#include "gui/line_views_loader.h"

#include <thread>

#include "records/pg_db.h"
#include "records/sqlite_db.h"

namespace {
LineViewsLoader::Result Read(const std::string& recordsPath, const std::string& server,
                             const LineFilter& filter) {
  LineViewsLoader::Result result;
  std::unique_ptr<SqlDb> db;
  if (server.empty()) {
    db = SqliteDb::Open(recordsPath, SqliteDb::Mode::ReadOnly, &result.Error);
  } else {
    db = PgDb::Connect(server, &result.Error);
  }
  result.Ok = db && ReadLineViews(*db, filter, &result.Views, &result.Error);
  return result;
}
}  // namespace

bool LineViewsLoader::Start(const std::string& recordsPath, const std::string& server,
                            const LineFilter& filter) {
  // A finished result not yet taken does not count as busy; the new box replaces it.
  if (Busy()) return false;
  box_ = std::make_shared<Box>();
  // Detached: closing the window never waits for a server; the box keeps
  // what the thread writes alive until it ends.
  std::thread([box = box_, recordsPath, server, filter] {
    Result got = Read(recordsPath, server, filter);
    // Locked only after the read, so Busy and Take never wait on the database.
    std::lock_guard<std::mutex> hold(box->Lock);
    box->Got = std::move(got);
    box->Done = true;
  }).detach();
  return true;
}

bool LineViewsLoader::Busy() const {
  if (!box_) return false;
  std::lock_guard<std::mutex> hold(box_->Lock);
  return !box_->Done;
}

std::optional<LineViewsLoader::Result> LineViewsLoader::Take() {
  if (!box_) return std::nullopt;
  std::optional<Result> got;
  {
    std::lock_guard<std::mutex> hold(box_->Lock);
    if (!box_->Done) return std::nullopt;
    got = std::move(box_->Got);
  }
  // Outside the block above, because the mutex must be unlocked before the box holding it can be
  // destroyed.
  box_.reset();  // the next Start may begin
  return got;
}
