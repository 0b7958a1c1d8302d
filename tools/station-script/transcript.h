// What the operator would have seen, one entry a line: "kind: text",
// printed with the simulated time in seconds in front and the text's
// control characters as escapes. Each distinct entry is kept once (text as
// shown, not escaped) so a scenario can ask whether one appeared; a long
// scenario repeating the same screens keeps no more than a short one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class Transcript {
 public:
  explicit Transcript(bool quiet) : quiet_(quiet) {}

  // Text the station would have printed on its standard output (the USB
  // port's read errors): shown as "stdout" entries ahead of the next entry,
  // one a line (empty lines dropped; a piece without its line end is shown
  // as well).
  void Stray(const std::string& text) { stray_ += text; }
  // Shows the stray text given since the last entry.
  void TakeStray();

  // The simulated clock the time column shows.
  void SetTime(const int64_t* nowMs) { now_ = nowMs; }
  // Every occurrence of path in a text is shown as alias (the temporary
  // copy of the data directory shows as "<data>"); longer paths first.
  void AddAlias(const std::string& path, const std::string& alias);
  std::string Aliased(const std::string& text) const;

  // One entry. Important entries (verdicts) are printed even when quiet.
  void Add(const std::string& kind, const std::string& text, bool important = false);
  // A line outside the transcript (a checked expectation, a scenario
  // error, the summary). Lines that matter are printed even when quiet.
  void Say(const std::string& line, bool matters = true);

  bool Has(const std::string& entry) const;

 private:
  void Print(const std::string& entry);

  bool quiet_;
  std::string stray_;
  FILE* out_ = stdout;
  const int64_t* now_ = nullptr;
  std::vector<std::pair<std::string, std::string>> aliases_;
  std::unordered_set<std::string> seen_;
};
