// The outbox in a record file: in the order written, set aside with the
// reason, removed only as told, and within its bound by dropping the oldest
// heartbeats first and never a unit's message.
#include "bus/outbox.h"

#include <gtest/gtest.h>

#include "records/record_schema.h"
#include "records/sqlite_db.h"
#include "support/temp_dir.h"

namespace {
// Members are destroyed in reverse order, so db closes its file before dir goes; keep dir declared
// first. An Outbox made from *db must not outlive this fixture.
struct OutboxFile {
  OutboxFile() {
    std::string error;
    db = SqliteDb::Open(dir.File("records.sqlite3"), SqliteDb::Mode::Create, &error);
    EXPECT_TRUE(db && MigrateRecords(*db, &error)) << error;
  }
  static BusMessage Message(const std::string& id, BusKind kind) {
    return {id, "CFX.Test", kind, "{\"UniqueID\":\"" + id + "\"}"};
  }
  // Starts after sequence 0, so it lists the waiting messages from the first on, in the order they
  // would be sent; those set aside do not appear.
  std::vector<std::string> Ids(Outbox& box) {
    std::vector<OutboxEntry> entries;
    EXPECT_TRUE(box.Waiting(0, 1000, &entries)) << box.Error();
    std::vector<std::string> ids;
    for (const auto& e : entries) ids.push_back(e.Message.UniqueId);
    return ids;
  }
  TempDir dir;
  std::unique_ptr<SqliteDb> db;
};
}  // namespace

TEST(OutboxTest, InOrderSetAsideAndRemoved) {
  OutboxFile f;
  Outbox box(*f.db, 100);
  ASSERT_TRUE(
      box.Add({OutboxFile::Message("a", BusKind::Unit), OutboxFile::Message("b", BusKind::Unit),
               OutboxFile::Message("c", BusKind::Station)},
              5));
  std::vector<OutboxEntry> entries;
  ASSERT_TRUE(box.Waiting(0, 10, &entries));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].CreatedMs, 5);
  EXPECT_EQ(entries[2].Message.Kind, BusKind::Station);
  // Setting aside takes b out of the waiting list but keeps its row, which is why Count still
  // finds it below, while the removed a is in neither count.
  ASSERT_TRUE(box.SetAside(entries[1].Seq, "too large"));
  ASSERT_TRUE(box.Remove({entries[0].Seq}));
  EXPECT_EQ(f.Ids(box), std::vector<std::string>{"c"});
  int64_t waiting = 0, setAside = 0;
  ASSERT_TRUE(box.Count(&waiting, &setAside));
  EXPECT_EQ(waiting, 1);
  EXPECT_EQ(setAside, 1);
  // Written later, sent later, also after the rows before it went.
  ASSERT_TRUE(box.Add({OutboxFile::Message("d", BusKind::Unit)}, 6));
  // Waiting returns rows after the given sequence, so c, still waiting, is passed over and d comes
  // back. The vector is replaced, not appended to: it held three entries before.
  ASSERT_TRUE(box.Waiting(entries[2].Seq, 10, &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Message.UniqueId, "d");
}

TEST(OutboxTest, BoundDropsOldestHeartbeatsFirstNeverAUnitsMessage) {
  OutboxFile f;
  Outbox box(*f.db, 4);
  // Exactly fills the bound of 4, so nothing is dropped yet.
  ASSERT_TRUE(box.Add(
      {OutboxFile::Message("h1", BusKind::Heartbeat), OutboxFile::Message("u1", BusKind::Unit),
       OutboxFile::Message("s1", BusKind::Station), OutboxFile::Message("h2", BusKind::Heartbeat)},
      0));
  // Five rows are one too many: h1, the oldest heartbeat, goes, and the station message s1 stays.
  ASSERT_TRUE(box.Add({OutboxFile::Message("u2", BusKind::Unit)}, 0));
  EXPECT_EQ(f.Ids(box), (std::vector<std::string>{"u1", "s1", "h2", "u2"}));
  // Two more make six, two over the bound. The heartbeat h2 and the station message s1 both go,
  // leaving just unit messages.
  ASSERT_TRUE(box.Add(
      {OutboxFile::Message("u3", BusKind::Unit), OutboxFile::Message("u4", BusKind::Unit)}, 0));
  EXPECT_EQ(f.Ids(box), (std::vector<std::string>{"u1", "u2", "u3", "u4"}));
  // With no heartbeat or station message left to drop, the outbox grows past its bound to 5.
  ASSERT_TRUE(box.Add({OutboxFile::Message("u5", BusKind::Unit)}, 0));
  EXPECT_EQ(f.Ids(box).size(), 5u) << "a unit's messages stay past the bound";
}

TEST(OutboxTest, WrittenInTheCallersTransactionOrNotAtAll) {
  OutboxFile f;
  Outbox box(*f.db, 100);
  {
    // Ends without a commit, so its destructor rolls the row back. The block must close before Ids
    // reads, because the same SQLite connection would see its own uncommitted row.
    SqlTransaction transaction(*f.db);
    ASSERT_TRUE(transaction.Open());
    ASSERT_TRUE(box.AddInTransaction({OutboxFile::Message("a", BusKind::Unit)}, 0));
  }  // rolled back
  EXPECT_TRUE(f.Ids(box).empty());
}
