// What a printed label says about one board run: a serial label for a
// passed board, a reject tag for a failed one. Made from the run's saved
// record only, so a label can be printed again from the records at any time.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct RunRecord;

enum class LabelKind { SerialLabel, RejectTag };

struct LabelContent {
  LabelKind Kind = LabelKind::SerialLabel;
  std::string Serial;      // the board's serial number as text; empty when it has none
  std::string PartNumber;  // the variant
  std::string Date;        // "YYYY-MM-DD", UTC, of the verdict
  std::string Time;        // "HH:MM", UTC
  std::string Station;
  std::string Operator;  // the signed-in badge or name, else the OS account
  std::string RunId;
  // The reject tag's reason as the operator saw it, one entry per line of
  // the report (the self-test breakdown included); valid UTF-8.
  std::vector<std::string> Reason;
};

// The label a run's record gets: none for an abandoned run, nor for a
// passed board without a serial number (there is nothing to label it with).
std::optional<LabelContent> LabelFor(const RunRecord& record);

// The text with every byte that starts no well-formed UTF-8 character
// replaced by '?', and control characters by spaces: what a label can show.
std::string PrintableText(const std::string& text);
