/*
 * Keeps the messages for the bus in the table bus_outbox, ordered by seq. Adding inserts rows and
 * then trims the table to its limit; Waiting reads them back oldest first, and each row then
 * leaves through Remove or is marked by SetAside. A marked row stays in the table and still counts
 * towards the limit, but Waiting passes over it. Calls that fail return false and leave the reason
 * in error_.
 */
#include "bus/outbox.h"

#include <cstdlib>

namespace {
std::string Num(int64_t n) { return std::to_string(n); }
int64_t NumOf(const std::optional<std::string>& text) {
  return text ? std::atoll(text->c_str()) : 0;
}
}  // namespace

// Always false, so callers can write "ok || Fail(...)": the text is set only when the statement
// failed.
bool Outbox::Fail(const std::string& what) {
  error_ = what + ": " + db_.Error();
  return false;
}

// Opens and commits nothing itself: the caller must hold the transaction, so the messages can be
// kept or lost together with its other writes. On false it must not commit.
bool Outbox::AddInTransaction(const std::vector<BusMessage>& messages, int64_t nowMs) {
  for (const BusMessage& m : messages) {
    if (!db_.Exec("INSERT INTO bus_outbox (unique_id, name, kind, created_ms, body)"
                  " VALUES ($1, $2, $3, $4, $5)",
                  {m.UniqueId, m.Name, Num(static_cast<int>(m.Kind)), Num(nowMs), m.Json})) {
      return Fail("cannot keep message " + m.Name + " for the factory bus");
    }
  }
  return KeepBound();
}

bool Outbox::Add(const std::vector<BusMessage>& messages, int64_t nowMs) {
  SqlTransaction transaction(db_);
  if (!transaction.Open()) return Fail("cannot open the outbox");
  if (!AddInTransaction(messages, nowMs)) return false;
  return transaction.Commit() || Fail("cannot commit to the outbox");
}

// Over the bound: the oldest heartbeats, then the oldest station messages,
// as many as it is over; a unit's messages stay whatever the count.
bool Outbox::KeepBound() {
  // The span of sequence numbers bounds the count and is read off the key:
  // most saves need no count.
  int64_t span = 0;
  if (!db_.Exec("SELECT COALESCE(MAX(seq) - MIN(seq) + 1, 0) FROM bus_outbox", {},
                [&span](const SqlRow& row) { span = NumOf(row[0]); })) {
    return Fail("cannot read the outbox");
  }
  // Gaps in seq only make the span larger than the count, so a span within the limit proves the
  // count is too. Rows 101 to 10,100 span 10,000, however many of them are already gone.
  if (span <= limit_) return true;
  int64_t waiting = 0, setAside = 0;
  if (!Count(&waiting, &setAside)) return false;
  // With a limit of 10,000 and 10,003 rows, over is 3: if only two heartbeats exist, both go, and
  // then the oldest station message.
  int64_t over = waiting + setAside - limit_;
  for (const BusKind kind : {BusKind::Heartbeat, BusKind::Station}) {
    if (over <= 0) break;
    int64_t dropped = 0;
    if (!db_.Exec("DELETE FROM bus_outbox WHERE seq IN (SELECT seq FROM bus_outbox"
                  " WHERE kind = $1 ORDER BY seq LIMIT $2)",
                  {Num(static_cast<int>(kind)), Num(over)}, {}, &dropped)) {
      return Fail("cannot keep the outbox within its bound");
    }
    over -= dropped;
  }
  return true;
}

// afterSeq is exclusive, so passing the last Seq received continues from there. No rows is a
// success with entries empty.
bool Outbox::Waiting(int64_t afterSeq, int max, std::vector<OutboxEntry>* entries) {
  entries->clear();
  const bool ok = db_.Exec(
      "SELECT seq, unique_id, name, kind, created_ms, body FROM bus_outbox"
      " WHERE set_aside_reason IS NULL AND seq > $1 ORDER BY seq LIMIT $2",
      {Num(afterSeq), Num(max)}, [entries](const SqlRow& row) {
        OutboxEntry e;
        e.Seq = NumOf(row[0]);
        e.Message.UniqueId = row[1].value_or("");
        e.Message.Name = row[2].value_or("");
        e.Message.Kind = static_cast<BusKind>(NumOf(row[3]));
        e.CreatedMs = NumOf(row[4]);
        e.Message.Json = row[5].value_or("");
        entries->push_back(std::move(e));
      });
  return ok || Fail("cannot read the outbox");
}

// All deletions share one transaction. A seq that is no longer there deletes nothing and is no
// error.
bool Outbox::Remove(const std::vector<int64_t>& seqs) {
  if (seqs.empty()) return true;
  SqlTransaction transaction(db_);
  if (!transaction.Open()) return Fail("cannot open the outbox");
  for (const int64_t seq : seqs) {
    if (!db_.Exec("DELETE FROM bus_outbox WHERE seq = $1", {Num(seq)}))
      return Fail("cannot remove a sent message");
  }
  return transaction.Commit() || Fail("cannot commit to the outbox");
}

bool Outbox::SetAside(int64_t seq, const std::string& reason) {
  // A non-null reason is what marks the row as set aside, so a text is supplied when the broker
  // gave none.
  const bool ok = db_.Exec("UPDATE bus_outbox SET set_aside_reason = $2 WHERE seq = $1",
                           {Num(seq), reason.empty() ? std::string("refused") : reason});
  return ok || Fail("cannot set a refused message aside");
}

bool Outbox::Count(int64_t* waiting, int64_t* setAside) {
  // COUNT of a column skips nulls: 10 rows, 2 of them with a reason, give 2 set aside and 8
  // waiting.
  const bool ok = db_.Exec("SELECT COUNT(*), COUNT(set_aside_reason) FROM bus_outbox", {},
                           [&](const SqlRow& row) {
                             *setAside = NumOf(row[1]);
                             *waiting = NumOf(row[0]) - *setAside;
                           });
  return ok || Fail("cannot count the outbox");
}
