// A scenario file: one command a line, blank lines and lines starting with
// # ignored. Every line is parsed before anything runs, so a mistake
// anywhere in the file is reported without running the station.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class ScriptRun;

// When a command may stand.
enum class Phase {
  Setup,    // before the station starts (the data directory, the registry's first state)
  Anytime,  // any time (the simulated board and USB unit, the date, answers, checks of files)
  Station,  // needs the running station; the first such command starts it
  Startup,  // looks at the start-up itself (the station is started if it has not been)
};

struct Step {
  int line = 0;
  std::string source;  // the line as written, without surrounding blanks
  Phase phase = Phase::Station;
  // False when the scenario cannot go on (the reason is already told).
  std::function<bool(ScriptRun&)> run;
};

// The arguments of one line, taken from the left.
class LineArgs {
 public:
  explicit LineArgs(std::string rest) : rest_(std::move(rest)) {}

  bool AtEnd() const;
  // The next word without consuming it ("" at the end).
  std::string Peek() const;
  // The next blank-separated word; "..." may hold blanks and escapes.
  bool Word(std::string* word, const char* what);
  // The rest of the line: "..." (escapes decoded, nothing may follow) or
  // bare (trailing blanks dropped, escapes decoded). May be empty only
  // when quoted.
  bool Text(std::string* text, const char* what);
  bool Int32(int32_t* value, const char* what);
  bool Count(int64_t max, int64_t* value, const char* what);
  // "on" or "off".
  bool OnOff(bool* value, const char* what);
  // One of the choices; its index.
  bool Choice(const std::vector<std::string>& choices, int* index, const char* what);
  // Fails when anything is left.
  bool End();

  bool Fail(const std::string& error);
  const std::string& Error() const { return error_; }

 private:
  void SkipBlanks();
  std::string rest_;
  size_t at_ = 0;
  std::string error_;
};

// Fills the step's phase and action from the arguments; false (with the
// error in args) when the line is not valid.
using CommandParser = std::function<bool(LineArgs& args, Step& step)>;
using CommandTable = std::map<std::string, CommandParser>;

// Every command, by its first word.
const CommandTable& Commands();

// Parses a whole scenario; false with one message per bad line.
bool ParseScenario(const std::string& content, std::vector<Step>* steps,
                   std::vector<std::string>* errors);

// The commands of each group, defined beside their actions.
void AddSetupCommands(CommandTable& table);
void AddBenchCommands(CommandTable& table);
void AddOperatorCommands(CommandTable& table);
void AddTimeCommands(CommandTable& table);
void AddExpectCommands(CommandTable& table);
void AddRecordCommands(CommandTable& table);
void AddToolCommands(CommandTable& table);
