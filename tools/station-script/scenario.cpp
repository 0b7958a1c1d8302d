/*
 * Turns the text of a scenario into a list of steps to be run later. ParseScenario cuts the text
 * into lines, looks up the first word of each command line in the table from Commands, and hands
 * the rest to that command's parser as a LineArgs. The parser takes arguments from the left,
 * moving one shared cursor, and fills in the Step. A bad line adds a message and parsing goes on,
 * so one pass reports mistakes from the whole file.
 */
#include "scenario.h"

#include <sstream>

#include "script_text.h"

namespace {
// Counting \r as a blank lets files with \r\n line ends parse, since getline removes only the \n.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
}  // namespace

void LineArgs::SkipBlanks() {
  while (at_ < rest_.size() && IsBlank(rest_[at_])) ++at_;
}

bool LineArgs::AtEnd() const {
  size_t i = at_;
  while (i < rest_.size() && IsBlank(rest_[i])) ++i;
  return i == rest_.size();
}

std::string LineArgs::Peek() const {
  // Quotes mean nothing here: before "a b" this gives "a with its opening quote, while Word would
  // give a b.
  size_t i = at_;
  while (i < rest_.size() && IsBlank(rest_[i])) ++i;
  size_t end = i;
  while (end < rest_.size() && !IsBlank(rest_[end])) ++end;
  return rest_.substr(i, end - i);
}

bool LineArgs::Fail(const std::string& error) {
  // The first error wins, so a later failure on the same line cannot hide it.
  if (error_.empty()) error_ = error;
  return false;
}

namespace {
// A quoted part starting at rest[at] == '"': its decoded text; at moves
// past the closing quote.
bool Quoted(const std::string& rest, size_t* at, std::string* text, std::string* error) {
  size_t i = *at + 1;
  std::string written;
  for (; i < rest.size() && rest[i] != '"'; ++i) {
    written += rest[i];
    // The character after a backslash is copied unseen, so \" does not end the quoted part. The
    // backslash stays in for Unescape to decode.
    if (rest[i] == '\\' && i + 1 < rest.size()) written += rest[++i];
  }
  if (i == rest.size()) {
    *error = "a double quote is not closed";
    return false;
  }
  *at = i + 1;
  return Unescape(written, text, error);
}
}  // namespace

bool LineArgs::Word(std::string* word, const char* what) {
  SkipBlanks();
  if (at_ == rest_.size()) return Fail(std::string("missing ") + what);
  if (rest_[at_] == '"') {
    std::string error;
    if (!Quoted(rest_, &at_, word, &error)) return Fail(std::string(what) + ": " + error);
    return true;
  }
  const size_t start = at_;
  while (at_ < rest_.size() && !IsBlank(rest_[at_])) ++at_;
  std::string error;
  // Decoding comes after the split, so a\x20b is one word holding a blank.
  if (!Unescape(rest_.substr(start, at_ - start), word, &error))
    return Fail(std::string(what) + ": " + error);
  return true;
}

bool LineArgs::Text(std::string* text, const char* what) {
  SkipBlanks();
  std::string error;
  if (at_ < rest_.size() && rest_[at_] == '"') {
    if (!Quoted(rest_, &at_, text, &error)) return Fail(std::string(what) + ": " + error);
    if (!AtEnd()) return Fail(std::string("text after the quoted ") + what);
    return true;
  }
  // Blanks are trimmed before decoding, so a bare text ending in a written \t keeps its tab.
  size_t end = rest_.size();
  while (end > at_ && IsBlank(rest_[end - 1])) --end;
  if (end == at_) return Fail(std::string("missing ") + what);
  if (!Unescape(rest_.substr(at_, end - at_), text, &error))
    return Fail(std::string(what) + ": " + error);
  at_ = rest_.size();
  return true;
}

bool LineArgs::Int32(int32_t* value, const char* what) {
  std::string word;
  if (!Word(&word, what)) return false;
  if (!ParseInt32(word, value))
    return Fail(std::string(what) + " \"" + word + "\" is not a 32-bit number");
  return true;
}

bool LineArgs::Count(int64_t max, int64_t* value, const char* what) {
  std::string word;
  if (!Word(&word, what)) return false;
  if (!ParseCount(word, max, value))
    return Fail(std::string(what) + " \"" + word + "\" is not a count from 0 to " +
                std::to_string(max));
  return true;
}

bool LineArgs::OnOff(bool* value, const char* what) {
  int index = 0;
  if (!Choice({"on", "off"}, &index, what)) return false;
  *value = index == 0;
  return true;
}

bool LineArgs::Choice(const std::vector<std::string>& choices, int* index, const char* what) {
  std::string word;
  if (!Word(&word, what)) return false;
  for (size_t i = 0; i < choices.size(); ++i) {
    if (choices[i] == word) {
      *index = static_cast<int>(i);
      return true;
    }
  }
  std::string list;
  for (const auto& c : choices) list += (list.empty() ? "" : ", ") + c;
  return Fail(std::string(what) + " \"" + word + "\" is not one of " + list);
}

bool LineArgs::End() {
  if (AtEnd()) return true;
  SkipBlanks();
  return Fail("unexpected \"" + rest_.substr(at_) + "\"");
}

const CommandTable& Commands() {
  static const CommandTable table = [] {
    CommandTable t;
    AddSetupCommands(t);
    AddBenchCommands(t);
    AddOperatorCommands(t);
    AddTimeCommands(t);
    AddExpectCommands(t);
#ifdef STATION_RUN_RECORDS
    // Without STATION_RUN_RECORDS these commands are not added to the table here.
    AddRecordCommands(t);
#endif
    AddToolCommands(t);
    return t;
  }();
  return table;
}

bool ParseScenario(const std::string& content, std::vector<Step>* steps,
                   std::vector<std::string>* errors) {
  std::istringstream in(content);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so messages match the file's own
    // numbering.
    ++number;
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    size_t last = line.size();
    while (last > first && IsBlank(line[last - 1])) --last;
    const std::string source = line.substr(first, last - first);
    if (source.empty() || source[0] == '#') continue;

    size_t verbEnd = 0;
    while (verbEnd < source.size() && !IsBlank(source[verbEnd])) ++verbEnd;
    const std::string verb = source.substr(0, verbEnd);
    auto command = Commands().find(verb);
    if (command == Commands().end()) {
      errors->push_back("line " + std::to_string(number) + ": unknown command \"" + verb + "\"");
      continue;
    }
    LineArgs args(source.substr(verbEnd));
    Step step;
    step.line = number;
    step.source = source;
    // End runs only when the parser succeeded, and turns leftovers into an error: "on off" given
    // to a parser that takes one OnOff fails with unexpected "off".
    if (!command->second(args, step) || !args.End()) {
      errors->push_back("line " + std::to_string(number) + ": " + verb + ": " + args.Error());
      continue;
    }
    // Good lines are added even when others fail, so the list is complete only if the result is
    // true.
    steps->push_back(std::move(step));
  }
  // Messages already in the list count too, so the caller must pass an empty one.
  return errors->empty();
}
