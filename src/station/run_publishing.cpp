/*
 * Pairs an ending with copies of the station's current facts and notifies the listeners.
 */
#include "station/run_publishing.h"

#include <utility>

#include "station/station.h"

RunFacts RunFactsOf(const Station& s) {
  return {s.Run.Board, s.SerialToAssign, s.Selected().PartNumber};
}

void PublishRunEnded(Station& s, RunEnding ending) {
  s.Events.Notify(RunEnded{std::move(ending), RunFactsOf(s)});
}
