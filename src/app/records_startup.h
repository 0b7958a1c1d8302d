// The program's records of its board runs: the user's own record file (or
// the one --records names) and, with --records-server, the forwarder to
// the line's server. Problems are told through log; the station runs on
// without records rather than not at all.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "station/command_line.h"

struct Station;
class StationRecords;
class RecordForwarder;
class FactoryBus;

struct RecordsStartup {
  RecordsStartup();
  ~RecordsStartup();  // closes, if no one did
  std::unique_ptr<StationRecords> Local;
  std::unique_ptr<RecordForwarder> Forwarder;
  // The factory's message bus, when the line has set it up (the build may
  // have none: shared, so that this header needs no bus).
  std::shared_ptr<FactoryBus> Bus;
  // The window's line about the records (empty while all is well).
  std::string StatusText();
  // The station is closing: the run under way is recorded as abandoned,
  // the records the file still does not take are kept for the next start,
  // then the forwarder and the bus's sender stop (what they have not sent
  // waits in the file; the sender is waited for 3 s at most).
  // What the operator must be told (also said through log), or empty.
  // Once; later calls return empty.
  std::string Close(const std::function<void(const std::string&)>& log);
  // changed is called whenever StatusText may have changed (a record the
  // file did not take, on the window's thread; the line server's state,
  // on the forwarder's), until the records go.
  void SetOnStatusChanged(std::function<void()> changed);
};

// Null when this build keeps no records or the file cannot be opened.
std::unique_ptr<RecordsStartup> StartRecords(Station& station, const CommandLine& line,
                                             const std::function<void(const std::string&)>& log);
