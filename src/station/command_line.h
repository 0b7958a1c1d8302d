// The station's command line. Positional parameters keep their meaning (the
// first names the data directory, two or more show the log window); the
// backend options are taken out before they are counted.
#pragma once

#include <string>
#include <vector>

enum class BoardChoice { Hardware, Sim };

struct CommandLine {
  std::vector<std::string> Positional;
  BoardChoice Board = BoardChoice::Hardware;
  // "--d2xx-library=PATH": the FTDI driver library to load in place of the
  // vendor's usual one (hardware board only); empty for the usual one.
  std::string VendorLibrary;
  // "--records=PATH": the file of the board runs' records (empty: the
  // user's own); "--records-server": forward them to the line's server
  // named by the STATION_RECORDS_SERVER environment variable.
  std::string RecordsPath;
  bool RecordsServer = false;
  std::string Error;  // non-empty: the command line cannot be used
};

// arguments: without the program's own name. envBoard: STATION_BOARD, or
// null. "--board=sim|hardware" wins over the environment.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const char* envBoard);
