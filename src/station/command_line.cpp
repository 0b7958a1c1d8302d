#include "station/command_line.h"

namespace {
constexpr const char* kBoardOption = "--board=";

bool ParseBoard(const std::string& text, BoardChoice* board) {
  if (text == "sim") {
    *board = BoardChoice::Sim;
  } else if (text == "hardware") {
    *board = BoardChoice::Hardware;
  } else {
    return false;
  }
  return true;
}
}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const char* envBoard) {
  CommandLine line;
  if (envBoard && *envBoard && !ParseBoard(envBoard, &line.Board)) {
    line.Error = std::string("STATION_BOARD must be sim or hardware, not ") + envBoard;
  }
  const std::string option = kBoardOption;
  for (const std::string& argument : arguments) {
    if (argument.compare(0, option.size(), option) == 0) {
      if (!ParseBoard(argument.substr(option.size()), &line.Board)) {
        line.Error = "--board must be sim or hardware, not " + argument.substr(option.size());
      }
      continue;
    }
    line.Positional.push_back(argument);
  }
  return line;
}
