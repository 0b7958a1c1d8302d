// The operator's serial number overrides: the "Change Once" and
// "Change All" buttons of the main window's "Serial Numbers" group.
#pragma once

struct Station;

void ChangeButtonClick(Station& s);
void ChangeAllButtonClick(Station& s);
