// The SQL blocks of docs/records.md, run as the documentation gives them,
// so the tests set a server up exactly as a line's administrator would.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/sql_db.h"

// The ```sql blocks of the records' documentation, in order.
inline std::vector<std::string> DocumentedSql() {
  std::ifstream file(STATION_RECORDS_DOC);
  std::stringstream text;
  text << file.rdbuf();
  const std::string doc = text.str();
  std::vector<std::string> blocks;
  for (size_t pos = 0; (pos = doc.find("```sql\n", pos)) != std::string::npos;) {
    pos += 7;
    const size_t end = doc.find("```", pos);
    if (end == std::string::npos) break;
    blocks.push_back(doc.substr(pos, end - pos));
    pos = end + 3;
  }
  return blocks;
}

// The one block holding marker ("" and a test failure when not one).
inline std::string DocumentedBlock(const std::string& marker) {
  std::string found;
  int count = 0;
  for (const auto& block : DocumentedSql()) {
    if (block.find(marker) != std::string::npos) {
      found = block;
      ++count;
    }
  }
  EXPECT_EQ(count, 1) << "blocks of docs/records.md holding " << marker;
  return count == 1 ? found : "";
}

inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
    text.replace(pos, from.size(), to);
  return text;
}

// Runs a block's statements (one per ";" at a line's end) one by one.
inline bool RunSql(SqlDb& db, const std::string& block) {
  size_t start = 0;
  for (size_t end; (end = block.find(";\n", start)) != std::string::npos; start = end + 2) {
    if (!db.Exec(block.substr(start, end - start), {})) {
      ADD_FAILURE() << db.Error() << "\n" << block.substr(start, end - start);
      return false;
    }
  }
  return true;
}

// The block holding marker, its database ("records") the case's own.
inline bool RunDocumentedSql(SqlDb& db, const std::string& marker, const std::string& database) {
  const std::string block = DocumentedBlock(marker);
  return !block.empty() &&
         RunSql(db, Replaced(block, "DATABASE records ", "DATABASE " + database + " "));
}
