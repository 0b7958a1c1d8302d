// The run's end as an event, told once for the three places that end a run
// with a verdict (the engine's switch of tables, the failure report,
// finishing up): the ending as given and what the station knew then.
#pragma once

#include "station/run_events.h"

struct Station;

RunFacts RunFactsOf(const Station& s);
void PublishRunEnded(Station& s, RunEnding ending);
