// The operator's departures from the plain sequence of serial numbers:
// "Change Once" sets the next board's number by hand, "Change All" writes
// a marker line that restarts the sequence for every station.
#pragma once

struct Station;

void ChangeButtonClick(Station& s);
void ChangeAllButtonClick(Station& s);
