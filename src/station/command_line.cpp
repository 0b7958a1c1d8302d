/*
 * Turns the STATION_BOARD value and the argument list into one CommandLine. The environment is
 * read first, so that a valid --board found later overwrites its choice. Recognised options are
 * taken out, and everything else keeps its order in Positional. A problem is noted in Error while
 * parsing goes on, so the last one noted is the one kept.
 */
#include "station/command_line.h"

namespace {
constexpr const char* kBoardOption = "--board=";
constexpr const char* kLibraryOption = "--d2xx-library=";
constexpr const char* kRecordsOption = "--records=";
constexpr const char* kRecordsServerOption = "--records-server";

// Unknown text leaves *board untouched, so the earlier choice or the Hardware default stands. Case
// counts: "Sim" is refused.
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

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}
}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const char* envBoard) {
  CommandLine line;
  if (envBoard && *envBoard && !ParseBoard(envBoard, &line.Board)) {
    line.Error = std::string("STATION_BOARD must be sim or hardware, not ") + envBoard;
  }
  const std::string boardOption = kBoardOption;
  const std::string libraryOption = kLibraryOption;
  for (const std::string& argument : arguments) {
    if (StartsWith(argument, boardOption)) {
      if (!ParseBoard(argument.substr(boardOption.size()), &line.Board)) {
        line.Error = "--board must be sim or hardware, not " + argument.substr(boardOption.size());
      }
      continue;
    }
    if (StartsWith(argument, libraryOption)) {
      line.VendorLibrary = argument.substr(libraryOption.size());
      if (line.VendorLibrary.empty()) line.Error = "--d2xx-library needs the library's path";
      continue;
    }
    if (StartsWith(argument, kRecordsOption)) {
      line.RecordsPath = argument.substr(std::string(kRecordsOption).size());
      if (line.RecordsPath.empty()) line.Error = "--records needs the record file's path";
      continue;
    }
    // Compared whole, as it takes no value. The "--records=" test above cannot catch it, having
    // '=' where this has '-'.
    if (argument == kRecordsServerOption) {
      line.RecordsServer = true;
      continue;
    }
    line.Positional.push_back(argument);
  }
  // The simulated bench has no driver library to replace.
  if (line.Error.empty() && !line.VendorLibrary.empty() && line.Board == BoardChoice::Sim) {
    line.Error = "--d2xx-library needs --board=hardware, not sim";
  }
  return line;
}
