// The station's messages for the factory's bus, kept in the record file
// (table bus_outbox) until the broker has accepted each: written in the
// same transaction as the record they belong to, sent in the order they
// were written, deleted only once accepted. A message the broker refused is
// set aside with its reason and the rest go on. Every call is one statement
// or one transaction on the connection given; errors are values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bus/bus_message.h"
#include "records/sql_db.h"

struct OutboxEntry {
  int64_t Seq = 0;  // the order of writing
  BusMessage Message;
  int64_t CreatedMs = 0;  // when it was written, ms since 1970
};

class Outbox {
 public:
  // limit: messages kept at most; when a message would pass it, the oldest
  // heartbeats go first, then the oldest station messages (start, state
  // changes), never a unit's.
  Outbox(SqlDb& db, int64_t limit) : db_(db), limit_(limit) {}

  // Inside the caller's transaction (a record's save): the messages and the
  // bound kept. False with Error() when any statement failed.
  bool AddInTransaction(const std::vector<BusMessage>& messages, int64_t nowMs);
  // In a transaction of its own.
  bool Add(const std::vector<BusMessage>& messages, int64_t nowMs);
  // The oldest messages waiting, after afterSeq, at most max of them.
  bool Waiting(int64_t afterSeq, int max, std::vector<OutboxEntry>* entries);
  // Accepted by the broker: gone, in one transaction.
  bool Remove(const std::vector<int64_t>& seqs);
  // Refused by the broker: kept apart with the reason, sent no more.
  bool SetAside(int64_t seq, const std::string& reason);
  // Messages waiting (not set aside), and set aside.
  bool Count(int64_t* waiting, int64_t* setAside);
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& what);
  bool KeepBound();

  SqlDb& db_;
  const int64_t limit_;
  std::string error_;
};
