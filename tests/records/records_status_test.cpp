// The records' line in the station's window: what it says for each state.
#include "records/recorder/records_status.h"

#include <gtest/gtest.h>

namespace {

// Gives RecordsStatusText a count of records not yet in the file, the file's error and an optional
// server status, and compares the whole line it returns, so any change of wording fails here.
TEST(RecordsStatusTest, EachStateInPlainWords) {
  // As the expected texts show, the fields are records waiting, records refused and the server's
  // error.
  const RecordForwarder::Status fine{0, 0, ""};
  const RecordForwarder::Status login{3, 0, "login refused"};
  const RecordForwarder::Status refused{0, 2, ""};
  const RecordForwarder::Status away{0, 0, "no answer from the server"};
  struct Case {
    size_t notInFile;
    const char* fileError;
    const RecordForwarder::Status* server;
    const char* text;
  };
  // A null server and one with nothing to tell both leave the line empty. With trouble on both
  // sides the file's part comes first, then a semicolon.
  const Case cases[] = {
      {0, "", nullptr, ""},
      {0, "", &fine, ""},
      {0, "", &login, "Records: 3 waiting for the line server \u2014 login refused"},
      {1, "statement failed: database is locked", nullptr,
       "Records: 1 not saved yet \u2014 the record file is locked by another program"},
      {2, "statement failed: database or disk is full", &login,
       "Records: 2 not saved yet \u2014 the disk is full; 3 waiting for the line server \u2014 "
       "login refused"},
      {0, "", &away, "Records: line server \u2014 no answer from the server"},
      {0, "", &refused, "Records: 2 refused by the line server (kept here; station-records retry)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RecordsStatusText(c.notInFile, c.fileError, c.server), c.text) << c.text;
}

}  // namespace
